/*
 * Ties CWnd objects to system windows. The object holds the handle in m_widget, and the window
 * holds a pointer back to its object as a window property, which FromHandlePermanent reads to get
 * from one to the other. Attach makes the tie, and Detach, Forget and Disclaim undo it wholly or
 * in part. Most other methods fetch the handle through GetSafeHwnd first and do nothing, or give
 * an empty result, when the window is gone.
 */
#include "framework/Wnd.h"

#include "framework/AfxMessageBox.h"

#include "framework/win32/Win32.h"

#include <algorithm>

namespace {

// The window object of a window, kept with the window itself.
constexpr wchar_t kWindowObject[] = L"VeskWindowObject";

} // namespace

// Never attached to a window: SetWindowPos knows it by its address and puts HWND_TOP in its place.
const CWnd CWnd::wndTop;

CWnd::~CWnd() {
    m_temporaries.clear();
    if (m_bOwn && GetSafeHwnd() != nullptr) {
        // Detached before it is destroyed, because DestroyWindow sends messages while it runs, and
        // a lookup made then must not find an object that is half gone.
        HWND hWnd = Detach();
        ::DestroyWindow(hWnd);
    } else {
        Forget();
    }
}

void CWnd::Attach(HWND pWidget, bool bOwn) {
    // Lets go of the window held before without destroying it, even an owned one, since Forget
    // clears m_bOwn too.
    Forget();
    m_widget = pWidget;
    m_bOwn = bOwn;
    // The first object attached to a window stays its permanent one. A later one still works
    // through m_widget, but FromHandlePermanent does not return it.
    if (pWidget != nullptr && FromHandlePermanent(pWidget) == nullptr) {
        SetPropW(pWidget, kWindowObject, reinterpret_cast<HANDLE>(this));
    }
}

HWND CWnd::Detach() {
    HWND hWnd = GetSafeHwnd();
    Forget();
    return hWnd;
}

void CWnd::Forget() {
    // The property is removed only when it points here; otherwise a second object on the same
    // window would cut the tie of the first.
    if (HWND hWnd = GetSafeHwnd(); hWnd != nullptr && FromHandlePermanent(hWnd) == this) {
        RemovePropW(hWnd, kWindowObject);
    }
    m_widget = nullptr;
    m_bOwn = false;
}

// A handle is only as good as the window behind it: one the system has
// destroyed (a dialog's control after the dialog closed) is no window.
HWND CWnd::GetSafeHwnd() const {
    return m_widget != nullptr && ::IsWindow(m_widget) ? m_widget : nullptr;
}

// Gives up only the place as the window's permanent object, so that another can take it; the
// handle and the ownership stay.
void CWnd::Disclaim() {
    if (m_widget != nullptr && FromHandlePermanent(m_widget) == this) {
        RemovePropW(m_widget, kWindowObject);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND pWidget) {
    if (pWidget == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<CWnd*>(GetPropW(pWidget, kWindowObject));
}

int CWnd::GetDlgCtrlID() const {
    HWND hWnd = GetSafeHwnd();
    // Only a child window has an id; a top-level window gives 0.
    if (hWnd == nullptr || (GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD) == 0) {
        return 0;
    }
    // Ids are 16 bits in a dialog template: 0xFFFF is the "no id" of -1.
    const int id = static_cast<int>(GetWindowLongPtrW(hWnd, GWLP_ID));
    return id == 0xFFFF ? -1 : id;
}

void CWnd::SetDlgCtrlID(int nID) {
    if (HWND hWnd = GetSafeHwnd()) {
        SetDlgCtrlID(hWnd, nID);
    }
}

void CWnd::SetDlgCtrlID(HWND pWidget, int nID) {
    if ((GetWindowLongW(pWidget, GWL_STYLE) & WS_CHILD) != 0) {
        SetWindowLongPtrW(pWidget, GWLP_ID, static_cast<LONG_PTR>(nID));
    }
}

namespace {

struct ChildSearch {
    int id;
    HWND found = nullptr;
};

BOOL CALLBACK FindChild(HWND child, LPARAM lParam) {
    auto* search = reinterpret_cast<ChildSearch*>(lParam);
    int id = static_cast<int>(GetWindowLongPtrW(child, GWLP_ID));
    // The same mapping as in GetDlgCtrlID, so that a search for -1 also finds a control whose id
    // is stored as 0xFFFF.
    if (id == 0xFFFF) {
        id = -1;
    }
    if (id == search->id) {
        search->found = child;
        // FALSE ends the enumeration, so the first match wins.
        return FALSE;
    }
    return TRUE;
}

} // namespace

CWnd* CWnd::GetDlgItem(int nID) const {
    HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return nullptr;
    }
    ChildSearch search{nID};
    // EnumChildWindows also goes down into the children's own children, so a control nested in a
    // panel is found too.
    EnumChildWindows(hWnd, &FindChild, reinterpret_cast<LPARAM>(&search));
    HWND child = search.found;
    if (child == nullptr) {
        return nullptr;
    }
    return ObjectOfChild(child);
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    HWND hWnd = GetSafeHwnd();
    // The result tells whether the window was visible before, not whether the call worked.
    return hWnd != nullptr ? ::ShowWindow(hWnd, nCmdShow) : FALSE;
}

bool CWnd::IsWindowVisible() const {
    HWND hWnd = GetSafeHwnd();
    return hWnd != nullptr && ::IsWindowVisible(hWnd);
}

void CWnd::SetWindowText(const std::string& text) {
    if (HWND hWnd = GetSafeHwnd()) {
        SetWindowTextW(hWnd, win32::Wide(text).c_str());
    }
}

std::string CWnd::GetWindowText() const {
    HWND hWnd = GetSafeHwnd();
    return hWnd != nullptr ? win32::TextOf(hWnd) : std::string();
}

bool CWnd::IsWindowEnabled() const {
    HWND hWnd = GetSafeHwnd();
    return hWnd != nullptr && ::IsWindowEnabled(hWnd);
}

CWnd* CWnd::SetFocus() {
    // Read before the focus moves. It is null when the focused window has no CWnd, even though
    // some window had the focus.
    CWnd* previous = GetFocus();
    if (HWND hWnd = GetSafeHwnd()) {
        ::SetFocus(hWnd);
    }
    return previous;
}

CWnd* CWnd::GetFocus() {
    return FromHandlePermanent(::GetFocus());
}

void CWnd::Invalidate(BOOL bErase) {
    if (HWND hWnd = GetSafeHwnd()) {
        InvalidateRect(hWnd, nullptr, bErase);
    }
}

void CWnd::UpdateWindow() {
    if (HWND hWnd = GetSafeHwnd()) {
        // Repaints at once what is already invalid, child windows included, which the system's
        // UpdateWindow would leave out.
        RedrawWindow(hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
}

CWnd* CWnd::GetParent() const {
    HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return nullptr;
    }
    // Goes up past windows without an object to the nearest one that has one. GA_PARENT gives the
    // desktop for a top-level window, which ends the walk; owners are not followed.
    for (HWND parent = GetAncestor(hWnd, GA_PARENT);
         parent != nullptr && parent != GetDesktopWindow();
         parent = GetAncestor(parent, GA_PARENT)) {
        if (CWnd* wnd = FromHandlePermanent(parent)) {
            return wnd;
        }
    }
    return nullptr;
}

int CWnd::MessageBox(const std::string& text, const char* caption, UINT nType) {
    return AfxShowMessageBox(GetSafeHwnd(), text, caption != nullptr ? caption : "Error", nType);
}

void CWnd::GetWindowRect(CRect* pRect) const {
    RECT r{};
    if (HWND hWnd = GetSafeHwnd()) {
        ::GetWindowRect(hWnd, &r);
    }
    *pRect = CRect(r.left, r.top, r.right, r.bottom);
}

void CWnd::GetClientRect(CRect* pRect) const {
    RECT r{};
    if (HWND hWnd = GetSafeHwnd()) {
        ::GetClientRect(hWnd, &r);
    }
    *pRect = CRect(r.left, r.top, r.right, r.bottom);
}

CRect CWnd::GetChildRect() const {
    HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return {};
    }
    RECT r{};
    ::GetWindowRect(hWnd, &r);
    // Turns screen coordinates into those of the direct parent, the ones MoveWindow takes for a
    // child. Both corners are mapped in one call.
    MapWindowPoints(HWND_DESKTOP, GetAncestor(hWnd, GA_PARENT), reinterpret_cast<POINT*>(&r), 2);
    return CRect(r.left, r.top, r.right, r.bottom);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    if (HWND hWnd = GetSafeHwnd()) {
        ::MoveWindow(hWnd, x, y, nWidth, nHeight, bRepaint);
    }
}

void CWnd::MoveWindow(const CRect& rect, BOOL bRepaint) {
    MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return FALSE;
    }
    HWND after = pWndInsertAfter == &wndTop || pWndInsertAfter == nullptr
                     ? HWND_TOP
                     : pWndInsertAfter->GetSafeHwnd();
    return ::SetWindowPos(hWnd, after, x, y, cx, cy, nFlags);
}

BOOL CWnd::DestroyWindow() {
    HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return FALSE;
    }
    // Forgets the window first, as the destructor does; this also clears m_bOwn, so it is not
    // destroyed a second time.
    Detach();
    return ::DestroyWindow(hWnd);
}

void CWnd::SendCommand(UINT nID) {
    // Goes straight to the command routing without a posted message, so the handler has run by the
    // time this returns.
    OnCmdMsg(nID, CN_COMMAND, nullptr);
}
