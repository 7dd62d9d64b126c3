/*
 * Builds dialogs from the program's own template tables and runs them under the system's dialog
 * manager. DoModal finds the template with Create, writes it out in the system's binary layout and
 * hands it over together with the dialog object. CDialogProc attaches that object on
 * WM_INITDIALOG, before which no message can be routed to it, and then turns commands into
 * OnControlClicked and OnControlNotify. EndDialog stores the result that DoModal returns. With the
 * test seam enabled the same template makes a modeless window instead, and no modal loop runs.
 */
#include "framework/Dialog.h"

#include "framework/Button.h"
#include "framework/ComboBox.h"
#include "framework/Edit.h"
#include "framework/ListBox.h"
#include "framework/ModalState.h"
#include "framework/ResourceTable.h"
#include "framework/TestSeam.h"
#include "framework/WinApp.h"

#include "framework/win32/Win32.h"

#include <mutex>
#include <vector>

namespace {

// GetDlgItem hands out the control classes for the windows a template builds.
void AddControlWrappers() {
    static std::once_flag once;
    // Each CDialog constructor comes through here, and the factory list only grows, so without the
    // flag every dialog would add another copy.
    std::call_once(once, [] {
        CWnd::AddWrapperFactory([](HWND hWnd) -> std::unique_ptr<CWnd> {
            wchar_t name[32] = {};
            GetClassNameW(hWnd, name, 32);
            const std::wstring cls = name;
            if (_wcsicmp(cls.c_str(), L"Button") == 0) {
                return std::make_unique<CButton>();
            }
            if (_wcsicmp(cls.c_str(), L"Edit") == 0) {
                return std::make_unique<CEdit>();
            }
            if (_wcsicmp(cls.c_str(), L"ComboBox") == 0) {
                return std::make_unique<CComboBox>();
            }
            if (_wcsicmp(cls.c_str(), L"ListBox") == 0) {
                return std::make_unique<CListBox>();
            }
            // Declines the window, so the next factory is asked; when none takes it, ObjectOfChild
            // makes a plain CWnd.
            return nullptr;
        });
    });
}

// The owner of a dialog given no parent: the application's main window.
HWND DefaultOwner() {
    CWinApp* app = AfxGetApp();
    CWnd* main = app != nullptr ? app->GetMainWnd() : nullptr;
    return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

// An in-memory dialog template (DLGTEMPLATE and its DLGITEMTEMPLATEs), in
// dialog units, as the resource compiler would write it.
class TemplateWriter {
public:
    void Word(WORD w) { m_words.push_back(w); }
    void Dword(DWORD d) {
        // The low word goes first, as a DWORD lies in memory: 0x50010000 is written as 0x0000,
        // 0x5001.
        Word(LOWORD(d));
        Word(HIWORD(d));
    }
    void Text(const std::string& text) {
        for (wchar_t c : win32::Wide(text)) {
            Word(static_cast<WORD>(c));
        }
        // The terminator is written for an empty text too, which is then a single zero word.
        Word(0);
    }
    // Pads to an even number of words, since each item of a template must begin on a DWORD
    // boundary: after 13 words one zero is added, after 14 none.
    void AlignDword() {
        if (m_words.size() % 2 != 0) {
            Word(0);
        }
    }
    // Moves the words out, so it is the last call on a writer.
    std::vector<WORD> Take() { return std::move(m_words); }

private:
    std::vector<WORD> m_words;
};

// The system's window class (as an atom) and styles of a template's control.
void ClassAndStyle(const DialogItem& item, WORD& atom, DWORD& style, DWORD& exStyle) {
    namespace S = ItemStyle;
    style = WS_CHILD;
    exStyle = 0;
    // The flag is the reverse of the system's: a control is visible unless its item says Hidden.
    if (!(item.style & S::Hidden)) {
        style |= WS_VISIBLE;
    }
    if (item.style & S::Disabled) {
        style |= WS_DISABLED;
    }
    if (item.style & S::Group) {
        style |= WS_GROUP;
    }
    if (item.style & S::TabStop) {
        style |= WS_TABSTOP;
    }
    switch (item.kind) {
    case DialogItemKind::StaticText:
        atom = 0x0082;
        style |= (item.style & S::RightAlign) ? SS_RIGHT : SS_LEFT;
        if (item.style & S::NoPrefix) {
            style |= SS_NOPREFIX;
        }
        break;
    case DialogItemKind::Icon:
        // The same class as a static text; SS_ICON alone makes it show a picture.
        atom = 0x0082;
        style |= SS_ICON;
        break;
    case DialogItemKind::Edit:
        atom = 0x0081;
        style |= (item.style & S::RightAlign) ? ES_RIGHT : ES_LEFT;
        if (item.style & S::AutoHScroll) {
            style |= ES_AUTOHSCROLL;
        }
        if (item.style & S::ReadOnly) {
            style |= ES_READONLY;
        }
        if (item.style & S::Digits) {
            style |= ES_NUMBER;
        }
        if (item.style & S::Border) {
            exStyle |= WS_EX_CLIENTEDGE;
        }
        break;
    case DialogItemKind::PushButton:
        atom = 0x0080;
        style |= BS_PUSHBUTTON;
        break;
    case DialogItemKind::DefPushButton:
        atom = 0x0080;
        style |= BS_DEFPUSHBUTTON;
        break;
    case DialogItemKind::AutoRadioButton:
        atom = 0x0080;
        style |= BS_AUTORADIOBUTTON;
        break;
    case DialogItemKind::AutoCheckBox:
        atom = 0x0080;
        style |= BS_AUTOCHECKBOX;
        break;
    case DialogItemKind::GroupBox:
        atom = 0x0080;
        style |= BS_GROUPBOX;
        break;
    case DialogItemKind::DropDownList:
        atom = 0x0085;
        style |= CBS_DROPDOWNLIST;
        if (item.style & S::VScroll) {
            style |= WS_VSCROLL;
        }
        if (item.style & S::Sorted) {
            style |= CBS_SORT;
        }
        break;
    case DialogItemKind::ListBox:
        atom = 0x0083;
        style |= LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
        if (item.style & S::VScroll) {
            style |= WS_VSCROLL;
        }
        if (item.style & S::Sorted) {
            style |= LBS_SORT;
        }
        if (item.style & S::Border) {
            exStyle |= WS_EX_CLIENTEDGE;
        }
        break;
    }
}

// Writes header, caption, font and items in the fixed order in which the dialog manager reads
// them. There are no field names or offsets in the result, so a word too many or too few shifts
// everything after it.
std::vector<WORD> BuildTemplate(const DialogTemplate& t) {
    TemplateWriter w;
    // The font size and name are written below in every case, and the manager looks for them only
    // when this style is set.
    DWORD style = t.style | DS_SETFONT;
    // A template placed at 0, 0 is taken to have no position of its own and is centred.
    if (t.x == 0 && t.y == 0) {
        style |= DS_CENTER;
    }
    w.Dword(style);
    w.Dword(0); // extended style
    w.Word(static_cast<WORD>(t.items.size()));
    w.Word(static_cast<WORD>(t.x));
    w.Word(static_cast<WORD>(t.y));
    w.Word(static_cast<WORD>(t.cx));
    w.Word(static_cast<WORD>(t.cy));
    w.Word(0); // no menu
    w.Word(0); // the dialog class
    w.Text(t.caption);
    w.Word(static_cast<WORD>(t.fontPointSize));
    w.Text(t.fontName);
    for (const DialogItem& item : t.items) {
        w.AlignDword();
        WORD atom = 0;
        DWORD itemStyle = 0;
        DWORD exStyle = 0;
        ClassAndStyle(item, atom, itemStyle, exStyle);
        w.Dword(itemStyle);
        w.Dword(exStyle);
        w.Word(static_cast<WORD>(item.x));
        w.Word(static_cast<WORD>(item.y));
        w.Word(static_cast<WORD>(item.cx));
        w.Word(static_cast<WORD>(item.cy));
        w.Word(static_cast<WORD>(item.id)); // -1 is 0xFFFF, the id of no control
        // Announces that the class follows as an atom and not as a string.
        w.Word(0xFFFF);
        w.Word(atom);
        // The text of an icon control would be taken as the name of an icon resource. It is left
        // empty, and OnInitDialog sets the picture.
        w.Text(item.kind == DialogItemKind::Icon ? std::string() : item.text);
        w.Word(0); // no creation data
    }
    return w.Take();
}

} // namespace

// The dialog procedure: the dialog object comes with WM_INITDIALOG.
struct CDialogProc {
    static INT_PTR CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            auto* dialog = reinterpret_cast<CDialog*>(lParam);
            // Attaching comes first, because OnInitDialog reaches the controls through the handle,
            // and later messages find the object by it.
            dialog->Attach(hWnd, false);
            dialog->OnInitDialog();
            // The dialog's own initialisation may have put the focus somewhere.
            return GetFocus() == nullptr || !IsChild(hWnd, GetFocus()) ? TRUE : FALSE;
        }
        auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
        // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no object is attached yet;
        // FALSE leaves them to the system.
        if (dialog == nullptr) {
            return FALSE;
        }
        switch (message) {
        case WM_COMMAND: {
            // Sign-extended, so that a control written with id -1, which travels as 0xFFFF, is -1
            // again here.
            const int id = static_cast<int>(static_cast<short>(LOWORD(wParam)));
            const int code = HIWORD(wParam);
            HWND control = reinterpret_cast<HWND>(lParam);
            if (control == nullptr && (id == IDOK || id == IDCANCEL)) {
                dialog->OnControlClicked(id); // Enter and Esc
                return TRUE;
            }
            wchar_t name[16] = {};
            GetClassNameW(control, name, 16);
            // BN_CLICKED is 0, a code that other classes use as well (STN_CLICKED), so the class
            // name has to confirm that it was a button.
            if (code == BN_CLICKED && _wcsicmp(name, L"Button") == 0) {
                dialog->OnControlClicked(id);
                return TRUE;
            }
            return dialog->OnControlNotify(id, code);
        }
        case WM_CLOSE:
            dialog->OnControlClicked(IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    }
};

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {
    AddControlWrappers();
}

CDialog::~CDialog() {
    Destroy();
}

CRect CDialog::MapDialogRect(const CRect& units) const {
    HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return {};
    }
    // Origin and size each, as the dialog manager places a template's control.
    RECT r{units.left, units.top, units.Width(), units.Height()};
    ::MapDialogRect(hWnd, &r);
    // Turns the mapped size back into a right and bottom edge. Where a dialog unit is two pixels
    // each way, (10, 20)-(60, 40) goes in as 10, 20, 50, 20, comes back as 20, 40, 100, 40 and
    // gives (20, 40)-(120, 80).
    return CRect(r.left, r.top, r.left + r.right, r.top + r.bottom);
}

// Makes no window yet: it finds the template and clears the result of an earlier run, so one
// object can be run again.
bool CDialog::Create() {
    m_pTemplate = FindDialogTemplate(static_cast<int>(m_nIDTemplate));
    if (m_pTemplate == nullptr) {
        CTestSeam::Get().Fail("no dialog template " + std::to_string(m_nIDTemplate));
        return false;
    }
    m_nModalResult = -1;
    m_bEnded = false;
    return true;
}

void CDialog::Destroy() {
    // While the modal loop runs, the window belongs to the system's dialog call and has to be
    // ended through EndDialog, not destroyed here.
    if (IsWindow() && !m_bInLoop) {
        DestroyWindow();
    }
    m_pTemplate = nullptr;
}

int CDialog::DoModal() {
    if (!Create()) {
        return IDCANCEL;
    }
    // Keeps the template's memory alive while the system reads it through the pointer below.
    const std::vector<WORD> words = BuildTemplate(*m_pTemplate);
    const auto* dlgTemplate = reinterpret_cast<const DLGTEMPLATE*>(words.data());
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : DefaultOwner();
    CTestSeam& seam = CTestSeam::Get();
    if (seam.IsEnabled()) {
        // Made as a modeless window, never shown: the test drives it.
        HWND hWnd = CreateDialogIndirectParamW(win32::Instance(), dlgTemplate, owner,
                                               &CDialogProc::Proc, reinterpret_cast<LPARAM>(this));
        return AnswerFromSeam(hWnd != nullptr);
    }
    const CModalState::Scope modal;
    m_bInLoop = true;
    const INT_PTR answer = DialogBoxIndirectParamW(
        win32::Instance(), dlgTemplate, owner, &CDialogProc::Proc, reinterpret_cast<LPARAM>(this));
    m_bInLoop = false;
    // The system has already destroyed the window when its call returns, so the object lets go of
    // the handle before Destroy could act on it.
    Detach();
    // A result given to EndDialog is returned as it is, whatever its value. Otherwise the box did
    // not end that way, and a failure to open it (-1) becomes IDCANCEL.
    const int result = m_bEnded ? m_nModalResult : (answer == IDOK ? IDOK : IDCANCEL);
    Destroy();
    return result;
}

// The result is stored first, so it also counts when no modal loop is running, as under the test
// seam. Within the loop the system only marks the dialog as ending; the window goes after the
// current message has been handled.
void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    m_bEnded = true;
    if (m_bInLoop && GetSafeHwnd() != nullptr) {
        ::EndDialog(GetSafeHwnd(), nResult);
    }
}

BOOL CDialog::OnInitDialog() {
    if (m_pTemplate != nullptr) {
        // The controls were made in template order, which is the order of the children.
        HWND child = GetSafeHwnd() != nullptr ? GetWindow(GetSafeHwnd(), GW_CHILD) : nullptr;
        for (const DialogItem& item : m_pTemplate->items) {
            // Steps to the next child for every item, icon or not, so that items and windows stay
            // paired. If the windows run out, made is null and no icon is set.
            HWND made = child;
            child = child != nullptr ? GetWindow(child, GW_HWNDNEXT) : nullptr;
            if (item.kind == DialogItemKind::Icon && made != nullptr) {
                const IconResource* icon =
                    CResourceTable::Get().FindIcon(static_cast<UINT>(item.iconId));
                if (icon != nullptr && !icon->images.empty()) {
                    SendMessageW(made, STM_SETICON,
                                 reinterpret_cast<WPARAM>(win32::IconFromXpm(icon->images.back())),
                                 0);
                }
            }
            AddInitItems(item);
        }
    }
    // Comes after the loop, when the controls have been given their initial items.
    UpdateData(FALSE);
    return TRUE;
}

// Proc returns this answer to the dialog manager, for which FALSE means that the notification was
// not handled.
BOOL CDialog::OnControlNotify(int, int) {
    return FALSE;
}
