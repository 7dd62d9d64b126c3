/*
 * Runs the application on Qt: the event loop, the requests for idle passes and the profile store.
 * An event filter on the whole application turns input events into calls of ScheduleIdle, which
 * queues a timer whose callback runs OnIdle. The profile methods keep no store open between calls:
 * each opens one from the registry key and the title, so both must be set before the first read or
 * write.
 */
#include "framework/WinApp.h"

#include "framework/ResourceTable.h"

#include <QApplication>
#include <QEvent>
#include <QSettings>
#include <QTimer>

#include <charconv>

namespace {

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
        // The base returns false, so the event still reaches its receiver.
        return QObject::eventFilter(watched, event);
    }

private:
    CWinApp* m_app;
};

// QSettings takes the slash as a group separator, which is what lets RemoveProfileSection drop a
// whole section by its name.
QString Key(const std::string& section, const std::string& entry) {
    return QString::fromStdString(section) + '/' + QString::fromStdString(entry);
}

} // namespace

CWinApp::~CWinApp() {
    EndApplication();
}

int CWinApp::RunMessageLoop() {
    return QApplication::exec();
}

void CWinApp::PrepareWindowSystem() {
    // Needs the Qt application object to exist. The test of m_idleWatcher keeps a second call from
    // installing another filter.
    if (QCoreApplication* qapp = QCoreApplication::instance(); qapp && !m_idleWatcher) {
        m_idleWatcher = std::make_unique<IdleWatcher>(this);
        qapp->installEventFilter(m_idleWatcher.get());
    }
}

bool CWinApp::IsSwitch(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

void CWinApp::ScheduleIdle() {
    // OnIdle clears the flag, so a burst of events costs one pass.
    if (m_bIdlePending || QCoreApplication::instance() == nullptr) {
        return;
    }
    m_bIdlePending = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [this] {
        // The application object may be gone when the timer fires, so the pointer is compared
        // before a member is read. The flag is tested again because a direct call of OnIdle may
        // have done the work already.
        if (AfxGetApp() == this && m_bIdlePending) {
            OnIdle(0);
        }
    });
}

void CWinApp::SetRegistryKey(const std::string& key) {
    m_strRegistryKey = key;
    // The title is half of the store's name, so it is needed from here on. InitApplication keeps a
    // title that is already set.
    if (m_strAppName.empty()) {
        m_strAppName = CResourceTable::Get().LoadString(afx::kAppTitleString);
    }
}

namespace {

std::unique_ptr<QSettings> OpenProfile(const std::string& key, const std::string& app) {
    // With no key the title serves as both names: "Demo" alone opens organisation "Demo",
    // application "Demo".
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
    // The whole text must be a number: "12" is taken, while "12px" stops early and gives the
    // default.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        number < INT32_MIN || number > UINT32_MAX) {
        return nDefault;
    }
    // Going through 32 unsigned bits, 4294967295 and -1 both come back as -1.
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
    // Writes the change out now, so that the status returned covers the write itself.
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
