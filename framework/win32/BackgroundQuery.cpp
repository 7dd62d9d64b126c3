#include "framework/BackgroundQuery.h"

#include "framework/win32/Win32.h"

// The answers go to the interface thread's window; the mailbox says whether
// the object that asked still wants them.
CBackgroundQuery::CBackgroundQuery() : m_mailbox(std::make_shared<Mailbox>()) {
    m_receiver = win32::InterfaceWindow();
    m_mailbox->receiver = m_receiver;
}

CBackgroundQuery::~CBackgroundQuery() {
    // No answer is handed over from here on; one already posted is dropped.
    const std::lock_guard<std::mutex> guard(m_mailbox->lock);
    m_mailbox->receiver = nullptr;
}

void CBackgroundQuery::Post(const std::shared_ptr<Mailbox>& mailbox, std::function<void()> fn) {
    {
        const std::lock_guard<std::mutex> guard(mailbox->lock);
        if (mailbox->receiver == nullptr) {
            return;
        }
    }
    win32::PostToInterface([mailbox, fn = std::move(fn)] {
        {
            const std::lock_guard<std::mutex> guard(mailbox->lock);
            if (mailbox->receiver == nullptr) {
                return; // the object went before its answer came
            }
        }
        fn();
    });
}
