#include "dialogs/FolderDlg.h"

#include "framework/ComboBox.h"
#include "platform/MountedVolumes.h"
#include "res/DialogIds.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyledItemDelegate>

#include <map>
#include <string>
#include <utility>

namespace {

bool IsUnder(const std::string& path, const std::string& dir) {
    return dir == "/" || path == dir || path.rfind(dir + "/", 0) == 0;
}

// Shows a removable volume in the drives list by its label and mount point;
// the item's own text stays the mount point, which choosing it opens.
class DriveNames : public QStyledItemDelegate {
public:
    DriveNames(std::map<QString, QString> names, QObject* parent)
        : QStyledItemDelegate(parent), m_names(std::move(names)) {}

    QString displayText(const QVariant& value, const QLocale& locale) const override {
        const auto found = m_names.find(value.toString());
        return found != m_names.end() ? found->second
                                      : QStyledItemDelegate::displayText(value, locale);
    }

private:
    std::map<QString, QString> m_names;
};

} // namespace

CFolderDlg::CFolderDlg(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName,
                       DWORD dwFlags, const char* lpszFilter, CWnd* pParentWnd)
    : CFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd) {}

CFolderDlg::~CFolderDlg() = default;

BOOL CFolderDlg::OnInitDialog() {
    CFileDialog::OnInitDialog();
    for (int id : {IDC_FOLDER_FILES, IDC_FOLDER_TYPES, IDC_FOLDER_NAME, IDC_FOLDER_TYPE_LABEL,
                   IDC_FOLDER_NAME_LABEL}) {
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    GetDlgItem(IDC_FOLDER_NAME)->SetWindowText("Buffer");
    ListVolumes({});
    m_volumes.Start<std::vector<platform::Volume>>(
        [] { return platform::MountedVolumes::Mounted(); },
        [this](std::vector<platform::Volume> volumes) { ListVolumes(volumes); });
    GetDlgItem(IDC_FOLDER_DIRECTORIES)->SetFocus();
    return TRUE;
}

void CFolderDlg::ListVolumes(const std::vector<platform::Volume>& volumes) {
    auto* drives = static_cast<CComboBox*>(GetDlgItem(IDC_FOLDER_DRIVES));
    auto* combo = drives != nullptr ? qobject_cast<QComboBox*>(drives->GetSafeHwnd()) : nullptr;
    if (combo == nullptr) {
        return;
    }
    drives->ResetContent();
    drives->AddString("/");
    std::map<QString, QString> names;
    for (const platform::Volume& volume : volumes) {
        if (volume.mountPoint == "/") {
            continue;
        }
        drives->AddString(volume.mountPoint);
        if (volume.removable) {
            names[QString::fromStdString(volume.mountPoint)] =
                QString::fromStdString(volume.DisplayName() + " (" + volume.mountPoint + ")");
        }
    }
    combo->view()->setItemDelegate(new DriveNames(std::move(names), combo->view()));
    // The drive of the open directory: the longest mount point above it.
    const std::string open = GetDlgItem(IDC_FOLDER_PATH)->GetWindowText();
    int best = CB_ERR;
    std::size_t bestLength = 0;
    for (int i = 0; i < drives->GetCount(); ++i) {
        const std::string drive = drives->GetLBText(i);
        if (IsUnder(open, drive) && drive.size() >= bestLength) {
            best = i;
            bestLength = drive.size();
        }
    }
    drives->SetCurSel(best);
}
