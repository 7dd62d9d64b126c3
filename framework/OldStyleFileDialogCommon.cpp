// The old-style dialog's part that talks to no window system: a directory
// opened from its list, and OK.
#include "framework/OldStyleFileDialog.h"

#include "framework/FileDialog.h"
#include "framework/ListBox.h"

#include "platform/Path.h"

namespace {

constexpr int kFileName = 1152;
constexpr int kDirectories = 1121;
constexpr int kHelp = 1038;
constexpr int kReadOnly = 1040;

} // namespace

// The title, the proposed name, and the help and read-only controls as the flags say.
void COldStyleFileDialog::ShowNameAndFlags() {
    OPENFILENAME& ofn = m_fileDialog.m_ofn;
    // The template's caption is written into the parameter block itself, so the caller finds it
    // there afterwards.
    if (ofn.lpstrTitle.empty() && GetTemplate() != nullptr) {
        ofn.lpstrTitle = GetTemplate()->caption;
    }
    SetWindowText(ofn.lpstrTitle);
    if (!ofn.lpstrFile.empty()) {
        GetDlgItem(kFileName)->SetWindowText(platform::FileNameOf(ofn.lpstrFile));
    }
    // Help and read-only may be absent from a template, so both are tested for null. The file
    // name, directory and drives controls are used untested, so a template must have them.
    if (CWnd* help = GetDlgItem(kHelp)) {
        help->ShowWindow((ofn.Flags & OFN_SHOWHELP) ? SW_SHOW : SW_HIDE);
    }
    if (CWnd* readOnly = GetDlgItem(kReadOnly)) {
        readOnly->ShowWindow((ofn.Flags & OFN_HIDEREADONLY) ? SW_HIDE : SW_SHOW);
        readOnly->SendMessage(BM_SETCHECK, (ofn.Flags & OFN_READONLY) ? BST_CHECKED : 0);
    }
}

void COldStyleFileDialog::OnDirectoryActivated(int nRow) {
    // Rows outside m_rowPaths, -1 included, are ignored.
    if (nRow >= 0 && nRow < static_cast<int>(m_rowPaths.size())) {
        OpenDirectory(m_rowPaths[static_cast<std::size_t>(nRow)]);
    }
}

void COldStyleFileDialog::OnOK() {
    auto* directories = static_cast<CListBox*>(GetDlgItem(kDirectories));
    const int selected = directories->GetCurSel();
    // The row of the open directory itself does not count as a request to open it, so OK goes on
    // to the file name even with the focus in the list.
    if (IsFocused(*directories) && selected >= 0 &&
        m_rowPaths[static_cast<std::size_t>(selected)] != m_strCurrentDir) {
        OnDirectoryActivated(selected);
        return;
    }
    const std::string name = GetDlgItem(kFileName)->GetWindowText();
    if (name.empty()) {
        return;
    }
    const std::string path = m_fileDialog.Resolve(m_strCurrentDir, name);
    // An empty or refused name leaves the dialog open and lpstrFile unchanged.
    if (!m_fileDialog.Accepts(path)) {
        return;
    }
    OPENFILENAME& ofn = m_fileDialog.m_ofn;
    // A hidden or absent read-only box leaves OFN_READONLY as the caller set it.
    if (CWnd* readOnly = GetDlgItem(kReadOnly);
        readOnly != nullptr && readOnly->IsWindowVisible()) {
        const bool checked = (readOnly->SendMessage(BM_GETSTATE) & BST_CHECKED) != 0;
        ofn.Flags = checked ? (ofn.Flags | OFN_READONLY) : (ofn.Flags & ~OFN_READONLY);
    }
    ofn.lpstrFile = path;
    EndDialog(IDOK);
}
