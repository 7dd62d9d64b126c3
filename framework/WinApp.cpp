#include "framework/WinApp.h"

#include "framework/AfxMessageBox.h"
#include "framework/BackgroundStep.h"
#include "framework/FileDialog.h"
#include "framework/FrameWnd.h"
#include "framework/InterfaceThread.h"
#include "framework/ModalState.h"
#include "framework/ResourceTable.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QEvent>
#include <QSettings>
#include <QTimer>

#include <charconv>

namespace {

CWinApp* g_app = nullptr;

// Asks for an idle pass after the user's input, as the message loop does when
// its queue runs empty.
class IdleWatcher : public QObject {
public:
    explicit IdleWatcher(CWinApp* app) : m_app(app) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
        case QEvent::WindowActivate:
        case QEvent::Show:
            m_app->ScheduleIdle();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CWinApp* m_app;
};

QString Key(const std::string& section, const std::string& entry) {
    return QString::fromStdString(section) + '/' + QString::fromStdString(entry);
}

} // namespace

CWinApp* AfxGetApp() {
    return g_app;
}

CWinApp::CWinApp(const char* lpszAppName) {
    g_app = this;
    if (lpszAppName != nullptr) {
        m_strAppName = lpszAppName;
    }
    OnCommand(afx::kAppExitCommand, this, &CWinApp::OnAppExit);
}

CWinApp::~CWinApp() {
    m_templates.clear();
    if (g_app == this) {
        g_app = nullptr;
        platform::SetMessageBoxHandler({});
        // Waiting work was this application's.
        CModalState::ForgetWaitingWork();
    }
}

int CWinApp::Run(int argc, char** argv) {
    m_args.assign(argv, argv + argc);
    InitApplication();
    if (!InitInstance()) {
        m_templates.clear();
        return ExitInstance();
    }
    const int code = QApplication::exec();
    const int exitCode = ExitInstance();
    m_templates.clear();
    return code != 0 ? code : exitCode;
}

void CWinApp::InitApplication() {
    if (m_strAppName.empty()) {
        m_strAppName = CResourceTable::Get().LoadString(afx::kAppTitleString);
    }
    AfxSetAppTitle(m_strAppName);
    // The engine's boxes become the application's, from whichever thread raises them.
    platform::SetMessageBoxHandler(&AfxShowEngineMessageBox);
    CInterfaceThread::Prepare();
    if (QCoreApplication* qapp = QCoreApplication::instance(); qapp && !m_idleWatcher) {
        m_idleWatcher = std::make_unique<IdleWatcher>(this);
        qapp->installEventFilter(m_idleWatcher.get());
    }
}

BOOL CWinApp::OnIdle(LONG) {
    m_bIdlePending = false;
    if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd)) {
        frame->OnUpdateCmdUI();
    }
    return FALSE;
}

void CWinApp::ScheduleIdle() {
    if (m_bIdlePending || QCoreApplication::instance() == nullptr) {
        return;
    }
    m_bIdlePending = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [this] {
        if (g_app == this && m_bIdlePending) {
            OnIdle(0);
        }
    });
}

void CWinApp::SetRegistryKey(const std::string& key) {
    m_strRegistryKey = key;
    if (m_strAppName.empty()) {
        m_strAppName = CResourceTable::Get().LoadString(afx::kAppTitleString);
    }
}

namespace {

std::unique_ptr<QSettings> OpenProfile(const std::string& key, const std::string& app) {
    const QString organisation = QString::fromStdString(key.empty() ? app : key);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organisation,
                                       QString::fromStdString(app));
}

} // namespace

int CWinApp::GetProfileInt(const std::string& section, const std::string& entry,
                           int nDefault) const {
    const QVariant value = OpenProfile(m_strRegistryKey, m_strAppName)->value(Key(section, entry));
    if (!value.isValid()) {
        return nDefault;
    }
    const std::string text = value.toString().trimmed().toStdString();
    // Stored as 32 bits: a value written unsigned reads back as the same bits.
    long long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        number < INT32_MIN || number > UINT32_MAX) {
        return nDefault;
    }
    return static_cast<int>(static_cast<std::uint32_t>(number));
}

std::string CWinApp::GetProfileString(const std::string& section, const std::string& entry,
                                      const std::string& def) const {
    const QVariant value = OpenProfile(m_strRegistryKey, m_strAppName)->value(Key(section, entry));
    return value.isValid() ? value.toString().toStdString() : def;
}

BOOL CWinApp::WriteProfileInt(const std::string& section, const std::string& entry, int nValue) {
    auto settings = OpenProfile(m_strRegistryKey, m_strAppName);
    settings->setValue(Key(section, entry), nValue);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

BOOL CWinApp::WriteProfileString(const std::string& section, const std::string& entry,
                                 const std::string& value) {
    auto settings = OpenProfile(m_strRegistryKey, m_strAppName);
    settings->setValue(Key(section, entry), QString::fromStdString(value));
    settings->sync();
    return settings->status() == QSettings::NoError;
}

BOOL CWinApp::RemoveProfileValue(const std::string& section, const std::string& entry) {
    auto settings = OpenProfile(m_strRegistryKey, m_strAppName);
    settings->remove(Key(section, entry));
    settings->sync();
    return settings->status() == QSettings::NoError;
}

BOOL CWinApp::RemoveProfileSection(const std::string& section) {
    auto settings = OpenProfile(m_strRegistryKey, m_strAppName);
    settings->remove(QString::fromStdString(section));
    settings->sync();
    return settings->status() == QSettings::NoError;
}

void CWinApp::AddDocTemplate(std::unique_ptr<CSingleDocTemplate> pTemplate) {
    m_templates.push_back(std::move(pTemplate));
}

CSingleDocTemplate* CWinApp::GetFirstDocTemplate() const {
    return m_templates.empty() ? nullptr : m_templates.front().get();
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    for (std::size_t i = 1; i < m_args.size(); ++i) {
        const std::string& arg = m_args[i];
        const bool last = i + 1 == m_args.size();
        if (arg.size() > 1 && arg[0] == '-') {
            rCmdInfo.ParseParam(arg.substr(1), true, last);
        } else {
            rCmdInfo.ParseParam(arg, false, last);
        }
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    default:
        return TRUE;
    }
}

CDocument* CWinApp::OpenDocumentFile(const std::string& pathName) {
    CSingleDocTemplate* docTemplate = GetFirstDocTemplate();
    return docTemplate != nullptr ? docTemplate->OpenDocumentFile(pathName) : nullptr;
}

void CWinApp::OpenHandedOverFile(const std::string& pathName) {
    CModalState::RunWhenInactive([this, pathName] {
        if (g_app != this) {
            return;
        }
        OpenDocumentFile(pathName);
        if (m_pMainWnd != nullptr) {
            m_pMainWnd->ShowWindow(SW_SHOW);
        }
        // The request came over a socket, not as input: the idle pass that
        // brings the toolbar up to date is asked for here.
        ScheduleIdle();
    });
}

void CWinApp::OnFileNew() {
    if (CSingleDocTemplate* docTemplate = GetFirstDocTemplate()) {
        docTemplate->OpenDocumentFile(std::string());
    }
}

void CWinApp::OnFileOpen() {
    CSingleDocTemplate* docTemplate = GetFirstDocTemplate();
    if (docTemplate == nullptr) {
        return;
    }
    std::string name;
    std::string ext;
    docTemplate->GetDocString(name, CSingleDocTemplate::filterName);
    docTemplate->GetDocString(ext, CSingleDocTemplate::filterExt);
    std::string filter;
    if (!name.empty() && !ext.empty()) {
        filter = name + "|*" + ext + "|";
    }
    filter += "All Files (*.*)|*.*||";
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter.c_str(),
                       m_pMainWnd);
    dialog.m_ofn.lpstrTitle = "Open";
    if (dialog.DoModal() == IDOK) {
        OpenDocumentFile(dialog.GetPathName());
    }
}

void CWinApp::OnAppExit() {
    if (m_pMainWnd != nullptr) {
        m_pMainWnd->SendMessage(WM_CLOSE);
    }
}
