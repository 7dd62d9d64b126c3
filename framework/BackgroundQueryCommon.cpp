// The query's bookkeeping, on both halves of the framework; the halves give
// the receiver on the interface thread and post the answers to it.
#include "framework/BackgroundQuery.h"

#include <system_error>
#include <thread>

bool CBackgroundQuery::IsRunning() const {
    const std::lock_guard<std::mutex> guard(m_mailbox->lock);
    return m_mailbox->running > 0;
}

void CBackgroundQuery::Begin() {
    const std::lock_guard<std::mutex> guard(m_mailbox->lock);
    ++m_mailbox->running;
}

CBackgroundQuery::Ending::~Ending() {
    const std::lock_guard<std::mutex> guard(m_mailbox.lock);
    --m_mailbox.running;
}

void CBackgroundQuery::RunDetached(std::function<void()> work) {
    try {
        std::thread(work).detach();
    } catch (const std::system_error&) {
        work(); // no thread to spare: asked here, as before
    }
}
