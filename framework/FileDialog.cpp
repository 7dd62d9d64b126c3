/*
 * Runs the open and save dialog on Qt's widget-based QFileDialog and answers the path questions
 * with Qt's file classes. DoModal first hands over to the old-style dialog if a registered
 * template asks for it. Otherwise Configure turns m_ofn and the filters into Qt settings and tags
 * the controls with ids, and OnInitDialog runs. The choice then comes from the test seam or from
 * the user. Either way it passes through Resolve, then Accepts, before it is stored in
 * m_ofn.lpstrFile.
 */
#include "framework/FileDialog.h"

#include "framework/TestSeam.h"

#include "platform/Path.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>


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

// Turns a ';' list into Qt's space-separated one: "*.txt; *.*" becomes "*.txt *".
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
        // A pattern already written in the label is cut off, so it does not appear twice: "Text
        // (*.txt)" with "*.txt;*.log" becomes "Text (*.txt *.log)".
        list << (text.contains('(') ? text.left(text.indexOf('(')).trimmed() : text) + " (" +
                    QtPatterns(pattern) + ")";
    }
    return list;
}

void ShowOwnLabels(QComboBox& types,
                   const std::vector<std::pair<std::string, std::string>>& filters) {
    // Relies on the combo box listing the filters in the order given to setNameFilters; the
    // shorter of the two lists ends the loop.
    for (int i = 0; i < types.count() && i < static_cast<int>(filters.size()); ++i) {
        types.setItemText(i, QString::fromStdString(filters[static_cast<std::size_t>(i)].first));
    }
}

// The start folder, with lpstrFile's name selected in it.
void SetStartDirectory(QFileDialog& dialog, const OPENFILENAME& ofn, const std::string& start) {
    dialog.setDirectory(QString::fromStdString(start));
    if (!ofn.lpstrFile.empty()) {
        // Only the name is taken from lpstrFile, so it is still proposed when its own folder does
        // not exist and the dialog opens elsewhere.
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
        // button() returns nullptr for a button the box does not have, and Tag skips that. Open
        // and Save can therefore share id 1: the accept mode, set earlier in Configure, decides
        // which of them exists.
        Tag(parts.buttons->button(QDialogButtonBox::Open), 1);
        Tag(parts.buttons->button(QDialogButtonBox::Save), 1);
        Tag(parts.buttons->button(QDialogButtonBox::Cancel), 2);
    }
    if (oldStyle) {
        // The old dialog's lists: directories on the left, files in a list of their own.
        dialog.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
        Tag(parts.list, 1121);
        // Qt has one list where the old dialog had two. Here that list shows directories and takes
        // 1121, so 1120 goes to a hidden widget; in the other style the same list takes 1120. The
        // dialog is the parent of these widgets and deletes them.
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

// A file or a missing path gives "", which StartFolder takes as a sign to try its next candidate.
std::string CFileDialog::ExistingFolder(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    const QFileInfo info(QString::fromStdString(path));
    return info.isDir() ? QDir::cleanPath(info.absoluteFilePath()).toStdString() : std::string();
}

bool CFileDialog::IsAbsolutePath(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isAbsolute();
}

std::string CFileDialog::FolderOfPath(const std::string& path) {
    // Works on the text of the path, so the folder need not exist: "/data/maps/a.txt" gives
    // "/data/maps".
    return QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absolutePath()).toStdString();
}

std::string CFileDialog::CurrentFolder() {
    return QDir::cleanPath(QDir::currentPath()).toStdString();
}

std::string CFileDialog::PathIn(const std::string& dir, const std::string& typed) {
    QString path = QString::fromStdString(typed);
    // An absolute name ignores dir. A relative one is joined to it and cleaned: "../b.txt" in
    // "/data/maps" gives "/data/b.txt".
    if (QFileInfo(path).isRelative()) {
        path = QDir(QString::fromStdString(dir)).filePath(path);
    }
    return QDir::cleanPath(path).toStdString();
}

bool CFileDialog::IsFilePath(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isFile();
}

bool CFileDialog::PathExists(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).exists();
}

void CFileDialog::Configure(QFileDialog& dialog) {
    if (m_ofn.lpstrTitle.empty()) {
        // Stored back in m_ofn, because the message boxes of Accepts and the record made by
        // SeamCall use this title too.
        m_ofn.lpstrTitle = m_bOpenFileDialog ? "Open" : "Save As";
    }
    // The desktop's own dialog would have no Qt widgets to find and tag, so this option comes
    // before the search for the parts below.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Accepts asks about overwriting; without this option the user would be asked twice.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setWindowTitle(QString::fromStdString(m_ofn.lpstrTitle));
    dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Lets the user name a file that does not exist; Accepts refuses it when OFN_FILEMUSTEXIST is
    // set.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (m_ofn.Flags & OFN_READONLY) {
        dialog.setOption(QFileDialog::ReadOnly, true);
    }
    if (!m_filters.empty()) {
        dialog.setNameFilters(QtNameFilters(m_filters));
    }
    const QtFileDialogParts parts = FindQtFileDialogParts(dialog);
    if (parts.fileTypes != nullptr) {
        // Must follow setNameFilters, which fills the combo box with Qt's form of the texts.
        ShowOwnLabels(*parts.fileTypes, m_filters);
    }
    SetStartDirectory(dialog, m_ofn, StartFolder());
    TagOldControlIds(dialog, parts, IsOldStyle(m_ofn.Flags));
}

int CFileDialog::DoModal() {
    if (const UINT nIDTemplate = OldStyleTemplate()) {
        return DoModalOldStyle(nIDTemplate);
    }
    QFileDialog dialog(m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : nullptr);
    Configure(dialog);
    // Attached before OnInitDialog, so that an override can reach the controls through this
    // object. The QFileDialog is local to this call, so Detach must run before it goes out of
    // scope.
    Attach(&dialog, false);
    OnInitDialog();

    CTestSeam& seam = CTestSeam::Get();
    int result = IDCANCEL;
    std::string chosen;
    // Under the test seam there is one attempt and no loop: a name that Accepts refuses ends the
    // call with IDCANCEL. The result is also IDCANCEL when TakeFileDialog supplies no answer.
    if (seam.IsEnabled()) {
        const CTestSeam::FileDialogCall call = SeamCall();
        CTestSeam::FileDialogAnswer answer;
        if (seam.TakeFileDialog(call, answer)) {
            // A drive function works the live dialog and returns the result itself; otherwise the
            // prepared result is used.
            result = answer.drive ? answer.drive(dialog) : answer.result;
            if (result == IDOK) {
                std::string typed = answer.typedName;
                if (typed.empty()) {
                    // With no typed name in the answer, the name is whatever the dialog's file
                    // name box now holds, for example the one proposed through lpstrFile.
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
        // A choice that Accepts refuses shows the same dialog again; only cancelling or an
        // accepted path leaves the loop.
        for (;;) {
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
                result = IDCANCEL;
                break;
            }
            // selectedFiles gives absolute paths, so here Resolve only cleans the path and adds
            // the default extension.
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
        // Stored before RememberChoice, which reads it. After a cancel, lpstrFile keeps what the
        // caller proposed.
        m_ofn.lpstrFile = chosen;
        RememberChoice();
    }
    return result;
}
