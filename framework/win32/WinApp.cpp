/*
 * Runs the application's message loop and reads and writes its profile settings. ScheduleIdle and
 * the loop share one flag, m_bIdlePending: certain input sets it, and OnIdle is called only when
 * no message waits. Each profile call builds its own CRegistryProfile from the current registry
 * key and application name, so SetRegistryKey has to come before the first of them.
 */
#include "framework/WinApp.h"

#include "framework/ResourceTable.h"

#include "framework/win32/RegistryProfile.h"
#include "framework/win32/Win32.h"

namespace {

// Input after which the menu and toolbar are brought up to date.
bool AsksForIdle(UINT message) {
    switch (message) {
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_ACTIVATE:
    case WM_SHOWWINDOW:
        return true;
    default:
        return false;
    }
}

} // namespace

CWinApp::~CWinApp() {
    EndApplication();
}

int CWinApp::RunMessageLoop() {
    ScheduleIdle();
    MSG msg{};
    for (;;) {
        while (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (m_bIdlePending) {
                // The queue is checked again after each pass, so input that arrived meanwhile goes
                // first. WaitMessage is reached only with the flag cleared, which this function
                // does not do itself.
                OnIdle(0);
                continue;
            }
            WaitMessage();
        }
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW gives 0 for WM_QUIT, whose wParam is the exit code, and -1 on failure, which
        // ends the loop with 1.
        if (got <= 0) {
            return got == 0 ? static_cast<int>(msg.wParam) : 1;
        }
        if (!win32::TranslateFrameAccelerator(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (AsksForIdle(msg.message)) {
            ScheduleIdle();
        }
    }
}

void CWinApp::PrepareWindowSystem() {
    win32::RegisterClasses();
}

bool CWinApp::IsSwitch(const std::string& arg) {
    // A lone "-" or "/" is no switch, but an argument such as "/tmp" counts as one.
    return arg.size() > 1 && (arg[0] == '-' || arg[0] == '/');
}

// The message loop runs the pass once its queue is empty.
void CWinApp::ScheduleIdle() {
    // The flag alone would not wake a loop asleep in WaitMessage; the empty WM_NULL does. While a
    // pass is pending, no second message is posted.
    if (!m_bIdlePending) {
        m_bIdlePending = true;
        if (HWND hWnd = win32::InterfaceWindow()) {
            PostMessageW(hWnd, WM_NULL, 0, 0);
        }
    }
}

void CWinApp::SetRegistryKey(const std::string& key) {
    m_strRegistryKey = key;
    // A name set earlier is kept; the title from the resources only fills an empty one.
    if (m_strAppName.empty()) {
        m_strAppName = CResourceTable::Get().LoadString(afx::kAppTitleString);
    }
}

int CWinApp::GetProfileInt(const std::string& section, const std::string& entry,
                           int nDefault) const {
    return CRegistryProfile(m_strRegistryKey, m_strAppName).GetInt(section, entry, nDefault);
}

std::string CWinApp::GetProfileString(const std::string& section, const std::string& entry,
                                      const std::string& def) const {
    return CRegistryProfile(m_strRegistryKey, m_strAppName).GetString(section, entry, def);
}

BOOL CWinApp::WriteProfileInt(const std::string& section, const std::string& entry, int nValue) {
    return CRegistryProfile(m_strRegistryKey, m_strAppName).WriteInt(section, entry, nValue);
}

BOOL CWinApp::WriteProfileString(const std::string& section, const std::string& entry,
                                 const std::string& value) {
    return CRegistryProfile(m_strRegistryKey, m_strAppName).WriteString(section, entry, value);
}

BOOL CWinApp::RemoveProfileValue(const std::string& section, const std::string& entry) {
    return CRegistryProfile(m_strRegistryKey, m_strAppName).RemoveValue(section, entry);
}

BOOL CWinApp::RemoveProfileSection(const std::string& section) {
    return CRegistryProfile(m_strRegistryKey, m_strAppName).RemoveSection(section);
}
