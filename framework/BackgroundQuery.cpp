#include "framework/BackgroundQuery.h"

#include <QMetaObject>
#include <QObject>

CBackgroundQuery::CBackgroundQuery()
    : m_receiver(std::make_unique<QObject>()), m_mailbox(std::make_shared<Mailbox>()) {
    m_mailbox->receiver = m_receiver.get();
}

CBackgroundQuery::~CBackgroundQuery() {
    // No answer is handed over from here on; one already queued goes with the receiver.
    const std::lock_guard<std::mutex> guard(m_mailbox->lock);
    m_mailbox->receiver = nullptr;
}

void CBackgroundQuery::Post(const std::shared_ptr<Mailbox>& mailbox, std::function<void()> fn) {
    // Under the lock the receiver cannot go while the event is posted.
    const std::lock_guard<std::mutex> guard(mailbox->lock);
    if (mailbox->receiver != nullptr) {
        QMetaObject::invokeMethod(mailbox->receiver, std::move(fn), Qt::QueuedConnection);
    }
}
