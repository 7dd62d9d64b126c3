#include "framework/ToolBar.h"

#include "framework/FrameWnd.h"
#include "framework/ResourceTable.h"

#include "framework/win32/Win32.h"

BOOL CToolBar::Create(CFrameWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    if (pParentWnd == nullptr || pParentWnd->GetSafeHwnd() == nullptr) {
        return FALSE;
    }
    // Tooltips ask the frame for their texts (TTN_GETDISPINFO), hot items tell
    // it where the mouse is (TBN_HOTITEMCHANGE).
    HWND bar = CreateWindowExW(
        0, TOOLBARCLASSNAMEW, L"",
        WS_CHILD | (dwStyle & WS_VISIBLE) | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP, 0, 0, 0, 0,
        pParentWnd->GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)),
        win32::Instance(), nullptr);
    if (bar == nullptr) {
        return FALSE;
    }
    SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    Attach(bar, true);
    JoinFrame(pParentWnd, nID, dwStyle);
    return TRUE;
}

// The buttons' images are cut from the toolbar's bitmap; its light grey
// background (#C0C0C0) becomes the button face.
BOOL CToolBar::LoadToolBar(UINT nIDResource) {
    HWND bar = GetSafeHwnd();
    const ToolBarResource* res = CResourceTable::Get().FindToolBar(nIDResource);
    XpmImage xpm = CResourceTable::Get().FindBitmap(nIDResource);
    if (bar == nullptr || res == nullptr || xpm == nullptr) {
        return FALSE;
    }
    HBITMAP bitmap = win32::BitmapFromXpm(xpm, true);
    if (bitmap == nullptr) {
        return FALSE;
    }
    HIMAGELIST images = ImageList_Create(res->width, res->height, ILC_COLOR24 | ILC_MASK, 0, 4);
    ImageList_AddMasked(images, bitmap, GetSysColor(COLOR_BTNFACE));
    DeleteObject(bitmap);
    SendMessageW(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    // A disabled button shows its image in greys of its own.
    HBITMAP grey = win32::BitmapFromXpm(xpm, true, true);
    HIMAGELIST disabled = ImageList_Create(res->width, res->height, ILC_COLOR24 | ILC_MASK, 0, 4);
    ImageList_AddMasked(disabled, grey, GetSysColor(COLOR_BTNFACE));
    DeleteObject(grey);
    SendMessageW(bar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(disabled));
    std::vector<TBBUTTON> buttons;
    int image = 0;
    for (UINT id : res->items) {
        TBBUTTON button{};
        if (id == ID_SEPARATOR) {
            button.fsStyle = BTNS_SEP;
        } else {
            button.iBitmap = image++;
            button.idCommand = static_cast<int>(id);
            button.fsState = TBSTATE_ENABLED;
            button.fsStyle = BTNS_BUTTON;
            m_buttons.push_back({id});
            if (CFrameWnd* frame = GetDockingFrame()) {
                frame->AddCommandId(id);
            }
        }
        buttons.push_back(button);
    }
    SendMessageW(bar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    SendMessageW(bar, TB_AUTOSIZE, 0, 0);
    return TRUE;
}

void CToolBar::SetBarStyle(DWORD dwStyle) {
    CControlBar::SetBarStyle(dwStyle);
    ApplyTexts();
}

// The tooltips and prompts come from the frame, which reads the bar's style.
void CToolBar::ApplyTexts() {}

// The bar stays at the top edge.
void CToolBar::EnableDocking(DWORD) {}
