// The modal state's count and the queue of work that waits for its end, on
// both halves of the framework. The halves add what their window system
// counts as modal, hand work over from other threads, and wake the queue.
#include "framework/ModalState.h"

#include <deque>
#include <utility>

namespace {

int g_scopes = 0;
bool g_running = false;

std::deque<std::function<void()>>& Waiting() {
    static std::deque<std::function<void()>> waiting;
    return waiting;
}

} // namespace

bool CModalState::IsActive() {
    return g_scopes > 0 || HasModalWindow();
}

void CModalState::RunWaiting() {
    if (g_running) {
        return;
    }
    g_running = true;
    while (!Waiting().empty() && !IsActive()) {
        std::function<void()> fn = std::move(Waiting().front());
        Waiting().pop_front();
        fn();
    }
    g_running = false;
    KeepChecking(!Waiting().empty());
}

void CModalState::RunWhenInactive(std::function<void()> fn) {
    if (HandToInterfaceThread(fn)) {
        return;
    }
    Waiting().push_back(std::move(fn));
    if (!IsActive() && !g_running) {
        RunWaiting();
        return;
    }
    KeepChecking(true);
}

void CModalState::ForgetWaitingWork() {
    Waiting().clear();
}

bool CModalState::HasWaitingWork() {
    return !Waiting().empty();
}

CModalState::Scope::Scope() {
    ++g_scopes;
}

CModalState::Scope::~Scope() {
    if (--g_scopes == 0 && !Waiting().empty()) {
        RunWaitingSoon();
    }
}
