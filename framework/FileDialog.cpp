#include "framework/FileDialog.h"

#include "framework/AfxMessageBox.h"
#include "framework/DialogTemplate.h"
#include "framework/OldStyleFileDialog.h"
#include "framework/TestSeam.h"

#include "platform/Path.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

using platform::FileNameOf;

namespace {

// The parts of Qt's own file dialog that take the old dialog's control ids.
// They are found by the object names Qt's file dialog gives its widgets: Qt's
// internals, not its interface, so a Qt release may rename them. A part not
// found is nullptr and keeps no id (and the file types keep Qt's texts).
struct QtFileDialogParts {
    QLineEdit* fileName = nullptr;
    QWidget* fileNameLabel = nullptr;
    QComboBox* fileTypes = nullptr;
    QWidget* fileTypesLabel = nullptr;
    QWidget* lookIn = nullptr;
    QWidget* list = nullptr;
    QDialogButtonBox* buttons = nullptr;
};

QtFileDialogParts FindQtFileDialogParts(const QFileDialog& dialog) {
    QtFileDialogParts parts;
    parts.fileName = dialog.findChild<QLineEdit*>("fileNameEdit");
    parts.fileNameLabel = dialog.findChild<QWidget*>("fileNameLabel");
    parts.fileTypes = dialog.findChild<QComboBox*>("fileTypeCombo");
    parts.fileTypesLabel = dialog.findChild<QWidget*>("fileTypeLabel");
    parts.lookIn = dialog.findChild<QWidget*>("lookInCombo");
    parts.list = dialog.findChild<QWidget*>("listView");
    parts.buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    return parts;
}

bool IsOldStyle(DWORD flags) {
    return (flags & OFN_ENABLETEMPLATE) && !(flags & OFN_EXPLORER);
}

QString QtPatterns(const std::string& patterns) {
    QStringList list;
    for (const QString& pattern : QString::fromStdString(patterns).split(';', Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        list << (trimmed == "*.*" ? QStringLiteral("*") : trimmed);
    }
    return list.join(' ');
}

// "*.*" matches names without a dot too, so Qt gets "*"; the user still reads
// each filter's own label (ShowOwnLabels). Qt filters by index, not by this text.
QStringList QtNameFilters(const std::vector<std::pair<std::string, std::string>>& filters) {
    QStringList list;
    for (const auto& [label, pattern] : filters) {
        const QString text = QString::fromStdString(label);
        list << (text.contains('(') ? text.left(text.indexOf('(')).trimmed() : text) + " (" +
                    QtPatterns(pattern) + ")";
    }
    return list;
}

void ShowOwnLabels(QComboBox& types,
                   const std::vector<std::pair<std::string, std::string>>& filters) {
    for (int i = 0; i < types.count() && i < static_cast<int>(filters.size()); ++i) {
        types.setItemText(i, QString::fromStdString(filters[static_cast<std::size_t>(i)].first));
    }
}

std::string& ChosenFolderStore() {
    static std::string folder;
    return folder;
}

// An existing folder, absolute and clean; "" for anything else.
QString ExistingFolder(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    const QFileInfo info(path);
    return info.isDir() ? QDir::cleanPath(info.absoluteFilePath()) : QString();
}

// The start folder, with lpstrFile's name selected in it.
void SetStartDirectory(QFileDialog& dialog, const OPENFILENAME& ofn, const std::string& start) {
    dialog.setDirectory(QString::fromStdString(start));
    if (!ofn.lpstrFile.empty()) {
        dialog.selectFile(QFileInfo(QString::fromStdString(ofn.lpstrFile)).fileName());
    }
}

void Tag(QWidget* widget, int id) {
    if (widget != nullptr) {
        CWnd::SetDlgCtrlID(widget, id);
    }
}

// Gives the old dialog's control ids (see FileDialog.h) to Qt's parts, and to
// hidden stand-ins for the controls Qt's dialog has not got.
void TagOldControlIds(QFileDialog& dialog, const QtFileDialogParts& parts, bool oldStyle) {
    Tag(parts.fileName, 1152);
    Tag(parts.fileNameLabel, 1090);
    Tag(parts.fileTypes, 1136);
    Tag(parts.fileTypesLabel, 1089);
    Tag(parts.lookIn, 1137);
    if (parts.buttons != nullptr) {
        Tag(parts.buttons->button(QDialogButtonBox::Open), 1);
        Tag(parts.buttons->button(QDialogButtonBox::Save), 1);
        Tag(parts.buttons->button(QDialogButtonBox::Cancel), 2);
    }
    if (oldStyle) {
        // The old dialog's lists: directories on the left, files in a list of their own.
        dialog.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
        Tag(parts.list, 1121);
        for (int id : {1120, 1088}) {
            auto* placeholder = new QWidget(&dialog);
            placeholder->hide();
            Tag(placeholder, id);
        }
    } else {
        Tag(parts.list, 1120);
    }
    auto* help = new QPushButton(QStringLiteral("&Help"), &dialog);
    help->setVisible(false);
    Tag(help, 1038);
    auto* readOnly = new QWidget(&dialog);
    readOnly->hide();
    Tag(readOnly, 1040);
}

} // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName,
                         DWORD dwFlags, const char* lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_pParentWnd(pParentWnd),
      m_filters(ParseFilter(lpszFilter)) {
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    if (lpszDefExt != nullptr) {
        m_ofn.lpstrDefExt = lpszDefExt;
    }
    if (lpszFileName != nullptr) {
        m_ofn.lpstrFile = lpszFileName;
    }
}

CFileDialog::~CFileDialog() {
    Detach();
}

std::vector<std::pair<std::string, std::string>> CFileDialog::ParseFilter(const char* filter) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (filter == nullptr) {
        return pairs;
    }
    std::vector<std::string> parts;
    std::string current;
    for (const char* p = filter; *p != '\0'; ++p) {
        if (*p == '|') {
            parts.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    if (!current.empty()) {
        parts.push_back(current);
    }
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty()) {
            break;
        }
        pairs.emplace_back(parts[i], parts[i + 1]);
    }
    return pairs;
}

BOOL CFileDialog::OnInitDialog() {
    return TRUE;
}

void CFileDialog::ProposeStartFolder(const std::string& folder) {
    m_ofn.lpstrInitialDir = folder;
}

std::string CFileDialog::StartFolder() const {
    QString folder = ExistingFolder(QString::fromStdString(m_ofn.lpstrInitialDir));
    const QFileInfo file(QString::fromStdString(m_ofn.lpstrFile));
    if (folder.isEmpty() && !m_ofn.lpstrFile.empty() && file.isAbsolute()) {
        folder = ExistingFolder(file.absolutePath());
    }
    if (folder.isEmpty()) {
        folder = ExistingFolder(QString::fromStdString(ChosenFolderStore()));
    }
    if (folder.isEmpty()) {
        folder = QDir::cleanPath(QDir::currentPath());
    }
    return folder.toStdString();
}

void CFileDialog::ForgetChosenFolder() {
    ChosenFolderStore().clear();
}

void CFileDialog::RememberChoice() const {
    const QFileInfo chosen(QString::fromStdString(m_ofn.lpstrFile));
    ChosenFolderStore() = QDir::cleanPath(chosen.absolutePath()).toStdString();
}

std::string CFileDialog::GetFileName() const {
    return FileNameOf(m_ofn.lpstrFile);
}

std::string CFileDialog::GetFileTitle() const {
    const std::string name = GetFileName();
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CFileDialog::GetFileExt() const {
    const std::string name = GetFileName();
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string CFileDialog::Resolve(const std::string& dir, const std::string& typed) const {
    QString path = QString::fromStdString(typed);
    if (QFileInfo(path).isRelative()) {
        path = QDir(QString::fromStdString(dir)).filePath(path);
    }
    std::string result = QDir::cleanPath(path).toStdString();
    if (!m_ofn.lpstrDefExt.empty() && FileNameOf(result).find('.') == std::string::npos) {
        std::string ext = m_ofn.lpstrDefExt;
        if (ext.front() == '.') {
            ext.erase(0, 1);
        }
        result += "." + ext;
    }
    return result;
}

bool CFileDialog::Accepts(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    if ((m_ofn.Flags & OFN_FILEMUSTEXIST) && !info.isFile()) {
        AfxShowMessageBox(GetSafeHwnd(),
                          FileNameOf(path) +
                              "\nFile not found.\nPlease verify the correct file name was given.",
                          m_ofn.lpstrTitle, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!m_bOpenFileDialog && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && info.exists()) {
        const int answer =
            AfxShowMessageBox(GetSafeHwnd(), path + " already exists.\nDo you want to replace it?",
                              m_ofn.lpstrTitle, MB_YESNO | MB_ICONEXCLAMATION);
        return answer == IDYES;
    }
    return true;
}

void CFileDialog::Configure(QFileDialog& dialog) {
    if (m_ofn.lpstrTitle.empty()) {
        m_ofn.lpstrTitle = m_bOpenFileDialog ? "Open" : "Save As";
    }
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setWindowTitle(QString::fromStdString(m_ofn.lpstrTitle));
    dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (m_ofn.Flags & OFN_READONLY) {
        dialog.setOption(QFileDialog::ReadOnly, true);
    }
    if (!m_filters.empty()) {
        dialog.setNameFilters(QtNameFilters(m_filters));
    }
    const QtFileDialogParts parts = FindQtFileDialogParts(dialog);
    if (parts.fileTypes != nullptr) {
        ShowOwnLabels(*parts.fileTypes, m_filters);
    }
    SetStartDirectory(dialog, m_ofn, StartFolder());
    TagOldControlIds(dialog, parts, IsOldStyle(m_ofn.Flags));
}

UINT CFileDialog::OldStyleTemplate() const {
    if (!IsOldStyle(m_ofn.Flags) || m_ofn.lpTemplateName == nullptr ||
        !IS_INTRESOURCE(m_ofn.lpTemplateName)) {
        return 0;
    }
    const auto id = static_cast<int>(reinterpret_cast<std::uintptr_t>(m_ofn.lpTemplateName));
    return FindDialogTemplate(id) != nullptr ? static_cast<UINT>(id) : 0;
}

CTestSeam::FileDialogCall CFileDialog::SeamCall() const {
    CTestSeam::FileDialogCall call;
    call.bOpen = m_bOpenFileDialog != FALSE;
    call.title = m_ofn.lpstrTitle;
    call.flags = m_ofn.Flags;
    call.filters = m_filters;
    call.initialName = m_ofn.lpstrFile;
    call.defaultExt = m_ofn.lpstrDefExt;
    call.initialDir = m_ofn.lpstrInitialDir;
    call.startDir = StartFolder();
    if (m_ofn.lpTemplateName != nullptr) {
        call.templateName =
            IS_INTRESOURCE(m_ofn.lpTemplateName)
                ? std::to_string(reinterpret_cast<std::uintptr_t>(m_ofn.lpTemplateName))
                : std::string(m_ofn.lpTemplateName);
    }
    return call;
}

int CFileDialog::DoModalOldStyle(UINT nIDTemplate) {
    CTestSeam& seam = CTestSeam::Get();
    if (seam.IsEnabled()) {
        seam.RecordFileDialog(SeamCall()); // names the template as given: its number
    }
    COldStyleFileDialog dialog(*this, nIDTemplate, m_pParentWnd);
    const int result = dialog.DoModal();
    Detach();
    if (result == IDOK) {
        RememberChoice();
    }
    return result;
}

int CFileDialog::DoModal() {
    if (const UINT nIDTemplate = OldStyleTemplate()) {
        return DoModalOldStyle(nIDTemplate);
    }
    QFileDialog dialog(m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : nullptr);
    Configure(dialog);
    Attach(&dialog, false);
    OnInitDialog();

    CTestSeam& seam = CTestSeam::Get();
    int result = IDCANCEL;
    std::string chosen;
    if (seam.IsEnabled()) {
        const CTestSeam::FileDialogCall call = SeamCall();
        CTestSeam::FileDialogAnswer answer;
        if (seam.TakeFileDialog(call, answer)) {
            result = answer.drive ? answer.drive(dialog) : answer.result;
            if (result == IDOK) {
                std::string typed = answer.typedName;
                if (typed.empty()) {
                    if (QLineEdit* edit = FindQtFileDialogParts(dialog).fileName) {
                        typed = edit->text().toStdString();
                    }
                }
                chosen = Resolve(dialog.directory().absolutePath().toStdString(), typed);
                if (typed.empty() || !Accepts(chosen)) {
                    if (typed.empty()) {
                        seam.Fail("a file dialog ended with OK but no name");
                    }
                    result = IDCANCEL;
                }
            }
        }
    } else {
        for (;;) {
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
                result = IDCANCEL;
                break;
            }
            chosen = Resolve(dialog.directory().absolutePath().toStdString(),
                             dialog.selectedFiles().front().toStdString());
            if (Accepts(chosen)) {
                result = IDOK;
                break;
            }
        }
    }
    Detach();
    if (result == IDOK) {
        m_ofn.lpstrFile = chosen;
        RememberChoice();
    }
    return result;
}
