/*
 * Runs the Qt side of the old-style file dialog. OnInitDialog loads the drives from the mount
 * table, connects the drives and directory lists to their handlers and opens the start directory.
 * After that a change of directory goes through OpenDirectory, which rebuilds the rows, m_rowPaths
 * and the selected drive. Row n of the list and m_rowPaths[n] must stand for the same directory,
 * because a double-click and OK look the path up by row number.
 */
#include "framework/OldStyleFileDialog.h"

#include "framework/ComboBox.h"
#include "framework/FileDialog.h"
#include "framework/FullHeightItemDelegate.h"
#include "framework/ListBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <sstream>

namespace {

constexpr int kDirectoryPath = 1088;
constexpr int kDirectories = 1121;
constexpr int kDrives = 1137;

// How deep a row of the directory list sits: 0 for the root.
constexpr int kLevelRole = Qt::UserRole + 10;

// Draws each row of the directory list one indent step further in per level.
class FolderRowDelegate : public CFullHeightItemDelegate {
public:
    FolderRowDelegate(int step, QObject* parent) : CFullHeightItemDelegate(parent), m_step(step) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Only the left edge moves, so the row still ends where the list ends: with a step of 12,
        // a row at level 2 starts 24 pixels further in.
        QStyleOptionViewItem shifted(option);
        shifted.rect.setLeft(option.rect.left() + Indent(index));
        CFullHeightItemDelegate::paint(painter, shifted, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = CFullHeightItemDelegate::sizeHint(option, index);
        // The hint grows by the same indent as paint uses; without it the text of deep rows would
        // lack that much width.
        size.rwidth() += Indent(index);
        return size;
    }

private:
    int Indent(const QModelIndex& index) const { return index.data(kLevelRole).toInt() * m_step; }

    int m_step;
};

// A mount table writes blanks, tabs, newlines and backslashes in a mount
// point as three octal digits after a backslash.
std::string DecodeMountPoint(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A blank arrives as \040, so "/media/My\040Disk" becomes "/media/My Disk". A backslash
        // without three octal digits after it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && std::all_of(digits.begin(), digits.end(),
                                                  [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool IsUnder(const std::string& path, const std::string& dir) {
    // The added slash keeps "/mnt2" from counting as under "/mnt". It also means that dir "/"
    // would match nothing but itself, so callers have to treat the root separately.
    return path == dir || path.rfind(dir + "/", 0) == 0;
}

// Where removable disks are mounted.
bool IsRemovablePlace(const std::string& mountPoint) {
    return IsUnder(mountPoint, "/media") || IsUnder(mountPoint, "/run/media") ||
           IsUnder(mountPoint, "/mnt");
}

std::string ReadMountTable() {
    QFile table(QStringLiteral("/proc/self/mounts"));
    if (!table.open(QIODevice::ReadOnly)) {
        // An unreadable table counts as an empty one, which leaves the root as the only drive.
        return {};
    }
    return table.readAll().toStdString();
}

std::string CleanAbsolute(const std::string& path) {
    // Works on the text of the path: "." and ".." and a trailing slash go, symbolic links stay
    // unresolved, and a relative path is taken from the working directory.
    return QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absoluteFilePath())
        .toStdString();
}

// The directory itself and every directory above it, from the root down.
std::vector<std::string> Components(const std::string& dir) {
    // Expects a cleaned absolute path, since a doubled slash would add an extra entry. "/usr/lib"
    // gives "/", "/usr" and "/usr/lib"; for "/" the loop does not run.
    std::vector<std::string> paths{"/"};
    std::size_t start = 1;
    while (start < dir.size()) {
        std::size_t end = dir.find('/', start);
        if (end == std::string::npos) {
            end = dir.size();
        }
        paths.push_back(dir.substr(0, end));
        start = end + 1;
    }
    return paths;
}

} // namespace

COldStyleFileDialog::COldStyleFileDialog(CFileDialog& fileDialog, UINT nIDTemplate,
                                         CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_fileDialog(fileDialog) {}

COldStyleFileDialog::~COldStyleFileDialog() = default;

std::vector<std::string> COldStyleFileDialog::DrivesFromMountTable(const std::string& table) {
    std::vector<std::string> drives{"/"};
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device;
        std::string mountPoint;
        // The mount point is the second field. A line with fewer than two fields is skipped.
        if (!(fields >> device >> mountPoint)) {
            continue;
        }
        // Decoded only after the line has been split, because a decoded blank would cut the mount
        // point in two.
        mountPoint = DecodeMountPoint(mountPoint);
        if (IsRemovablePlace(mountPoint)) {
            drives.push_back(mountPoint);
        }
    }
    // The same place can be mounted more than once, and std::unique drops only neighbours, so the
    // sort has to come first.
    std::sort(drives.begin(), drives.end());
    drives.erase(std::unique(drives.begin(), drives.end()), drives.end());
    return drives;
}

std::string COldStyleFileDialog::StartDirectory() const {
    return CleanAbsolute(m_fileDialog.StartFolder());
}

BOOL COldStyleFileDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    ShowNameAndFlags();

    // The drives are filled before the first OpenDirectory, which picks the matching one from this
    // list.
    auto* drives = static_cast<CComboBox*>(GetDlgItem(kDrives));
    for (const std::string& drive : DrivesFromMountTable(ReadMountTable())) {
        drives->AddString(drive);
    }
    auto* combo = qobject_cast<QComboBox*>(drives->GetSafeHwnd());
    // Qt emits activated when the user picks an entry, the current one included, and not when code
    // sets the index.
    QObject::connect(combo, &QComboBox::activated, combo,
                     [this](int nIndex) { OnDriveChosen(nIndex); });
    auto* list = qobject_cast<QListWidget*>(GetDlgItem(kDirectories)->GetSafeHwnd());
    // The open and the closed folder pictures come in different sizes: both are
    // drawn small, so that every row is one line high.
    const int iconSize = list->style()->pixelMetric(QStyle::PM_SmallIconSize);
    list->setIconSize(QSize(iconSize, iconSize));
    // Each folder of the path one step further in than its parent: half a
    // picture and a little more, so that the pictures stay apart.
    list->setItemDelegate(new FolderRowDelegate(iconSize / 2 + 4, list));
    QObject::connect(
        list, &QListWidget::itemDoubleClicked, list,
        [this, list](QListWidgetItem* item) { OnDirectoryActivated(list->row(item)); });

    // Comes after the delegate and the icon size are set, and before the file dialog's own
    // initialisation, which thus finds a directory already open.
    OpenDirectory(StartDirectory());

    // The file dialog's own initialisation, on this window.
    m_fileDialog.Attach(GetSafeHwnd(), false);
    m_fileDialog.OnInitDialog();
    return TRUE;
}

void COldStyleFileDialog::OpenDirectory(const std::string& path) {
    // path may refer to an element of m_rowPaths (a row was activated) or to m_strCurrentDir
    // itself. It is read in full here, before the rows are cleared, and must not be used further
    // down.
    m_strCurrentDir = CleanAbsolute(path);
    GetDlgItem(kDirectoryPath)->SetWindowText(m_strCurrentDir);

    auto* directories = static_cast<CListBox*>(GetDlgItem(kDirectories));
    auto* list = qobject_cast<QListWidget*>(directories->GetSafeHwnd());
    directories->ResetContent();
    m_rowPaths.clear();
    const QIcon openIcon = list->style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = list->style()->standardIcon(QStyle::SP_DirIcon);
    int level = 0;
    for (const std::string& component : Components(m_strCurrentDir)) {
        // The root keeps its slash as its name; cutting after the last slash would leave it empty.
        const std::string name =
            component == "/" ? component : component.substr(component.rfind('/') + 1);
        const int row = directories->InsertString(-1, name);
        list->item(row)->setIcon(openIcon);
        // level ends as the number of components, one more than the open directory's own level.
        // For "/usr/lib" the components get 0, 1 and 2, and the subdirectories below all get 3.
        list->item(row)->setData(kLevelRole, level++);
        m_rowPaths.push_back(component);
    }
    // Taken before the subdirectories are added, while the last row is still the open directory.
    const int currentRow = static_cast<int>(m_rowPaths.size()) - 1;
    const QDir dir(QString::fromStdString(m_strCurrentDir));
    // Hidden directories are left out, as the filter does not ask for them. A directory that is
    // missing or can't be read gives no names, so just its path components are listed.
    for (const QString& name :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        const int row = directories->InsertString(-1, name.toStdString());
        list->item(row)->setIcon(closedIcon);
        list->item(row)->setData(kLevelRole, level);
        m_rowPaths.push_back(dir.filePath(name).toStdString());
    }
    directories->SetCurSel(currentRow);

    // The drive that holds the directory: the longest mount point above it.
    auto* drives = static_cast<CComboBox*>(GetDlgItem(kDrives));
    int best = CB_ERR;
    std::size_t bestLength = 0;
    for (int i = 0; i < drives->GetCount(); ++i) {
        const std::string drive = drives->GetLBText(i);
        // With "/" and "/media/disk" in the list, "/media/disk/photos" matches both, and the
        // longer one, 11 characters against 1, wins. The root is tested by itself because IsUnder
        // would look for a leading "//".
        if ((drive == "/" || IsUnder(m_strCurrentDir, drive)) && drive.size() >= bestLength) {
            best = i;
            bestLength = drive.size();
        }
    }
    drives->SetCurSel(best);
}

bool COldStyleFileDialog::IsFocused(const CWnd& control) {
    return QApplication::focusWidget() == control.GetSafeHwnd();
}

void COldStyleFileDialog::OnDriveChosen(int nIndex) {
    auto* drives = static_cast<CComboBox*>(GetDlgItem(kDrives));
    const std::string drive = drives->GetLBText(nIndex);
    // The disk may have gone since the list was filled. Opening the current directory again then
    // puts the drive selection back to the one that holds it.
    if (!drive.empty() && QFileInfo(QString::fromStdString(drive)).isDir()) {
        OpenDirectory(drive);
    } else {
        OpenDirectory(m_strCurrentDir);
    }
}
