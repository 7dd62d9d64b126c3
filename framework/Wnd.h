#pragma once

#include "framework/CmdTarget.h"
#include "framework/Rect.h"
#include "framework/WinDefs.h"

#ifndef _WIN32
#include <QPointer>
#endif

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A window object over one window handle (a QWidget, or a window of the
// system's own). The object may own its widget (it then
// deletes it with itself) or only look at one; either way it notices when the
// widget goes away. A widget knows the window object attached to it
// (FromHandlePermanent) and carries its control id as a property.
class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    explicit CWnd(HWND pWidget) { Attach(pWidget, false); }
    ~CWnd() override;

    // The marker for SetWindowPos: at the top of the window order.
    static const CWnd wndTop;

    void Attach(HWND pWidget, bool bOwn = false);
    HWND Detach();
    HWND GetSafeHwnd() const;
    bool IsWindow() const { return GetSafeHwnd() != nullptr; }
    static CWnd* FromHandlePermanent(HWND pWidget);

    // Control ids.
    int GetDlgCtrlID() const;
    void SetDlgCtrlID(int nID);
    static void SetDlgCtrlID(HWND pWidget, int nID);
    // The child (at any depth) with this control id, or nullptr. A child with
    // no window object of its own gets one that this window keeps.
    CWnd* GetDlgItem(int nID) const;
    // Makes the window objects of GetDlgItem for widgets that have none.
    using WrapperFactory = std::function<std::unique_ptr<CWnd>(HWND)>;
    static void AddWrapperFactory(WrapperFactory factory);

    // Messages to controls; a plain window answers 0. WM_SETTEXT (lParam a
    // const char*) and WM_GETTEXTLENGTH work on every window.
    virtual LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    BOOL ShowWindow(int nCmdShow);
    bool IsWindowVisible() const;
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    bool IsWindowEnabled() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    void Invalidate(BOOL bErase = TRUE);
    // Paints what is invalid at once, without waiting for the event loop.
    void UpdateWindow();
    // The nearest enclosing window that has a window object.
    CWnd* GetParent() const;
    // The owned message box: text, caption (nullptr gives "Error") and style.
    int MessageBox(const std::string& text, const char* caption = nullptr, UINT nType = MB_OK);
    int MessageBox(const std::string& text, const std::string& caption, UINT nType = MB_OK) {
        return MessageBox(text, caption.c_str(), nType);
    }

    // Rectangles: a top-level window's outer rectangle in screen coordinates; a
    // child's in screen coordinates too (GetWindowRect) or in its parent's
    // client coordinates (GetChildRect). MoveWindow and SetWindowPos take a
    // top-level window's outer rectangle (see OuterSize.h).
    void GetWindowRect(CRect* pRect) const;
    void GetClientRect(CRect* pRect) const;
    CRect GetChildRect() const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(const CRect& rect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    BOOL DestroyWindow();

    // Sends a command into this window's routing, as a menu item would.
    virtual void SendCommand(UINT nID);

private:
    void Forget();
    // Lets go of the handle's link back to this object, keeping the handle.
    void Disclaim();
    // The window object of a child: its own, or a temporary one made by the
    // first wrapper factory that takes it (a plain CWnd when none does).
    CWnd* ObjectOfChild(HWND child) const;

#ifdef _WIN32
    HWND m_widget = nullptr;
#else
    QPointer<QWidget> m_widget;
#endif
    bool m_bOwn = false;
    mutable std::map<HWND, std::unique_ptr<CWnd>> m_temporaries;
};
