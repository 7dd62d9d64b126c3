// The window objects of children and the text messages, on both halves of the framework.
#include "framework/Wnd.h"

#include <vector>

namespace {

std::vector<CWnd::WrapperFactory>& Factories() {
    static std::vector<CWnd::WrapperFactory> factories;
    return factories;
}

} // namespace

void CWnd::AddWrapperFactory(WrapperFactory factory) {
    Factories().push_back(std::move(factory));
}

LRESULT CWnd::SendMessage(UINT message, WPARAM, LPARAM lParam) {
    if (!IsWindow()) {
        return 0;
    }
    switch (message) {
    case WM_SETTEXT:
        SetWindowText(lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
        return TRUE;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(GetWindowText().size());
    default:
        return 0;
    }
}

CWnd* CWnd::ObjectOfChild(HWND child) const {
    if (CWnd* permanent = FromHandlePermanent(child)) {
        return permanent;
    }
    auto& slot = m_temporaries[child];
    if (!slot || slot->GetSafeHwnd() != child) {
        slot.reset();
        for (const WrapperFactory& factory : Factories()) {
            if ((slot = factory(child))) {
                break;
            }
        }
        if (!slot) {
            slot = std::make_unique<CWnd>();
        }
        slot->Attach(child, false);
        // A temporary object does not claim the control: one bound to it
        // later (DDX_Control) is what GetDlgItem gives from then on.
        slot->Disclaim();
    }
    return slot.get();
}
