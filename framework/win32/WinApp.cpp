#include "framework/WinApp.h"

#include "framework/ResourceTable.h"

#include "framework/win32/Win32.h"

#include <charconv>
#include <cstdint>
#include <vector>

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

// Settings in a profile file of the user's own: "<APPDATA>\<key>\<title>.ini"
// (the registry takes them later).
std::wstring ProfilePath(const std::string& key, const std::string& app) {
    wchar_t appData[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
    std::wstring folder =
        length > 0 && length < MAX_PATH ? std::wstring(appData) : std::wstring(L".");
    folder += L"\\" + win32::Wide(key.empty() ? app : key);
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\" + win32::Wide(app) + L".ini";
}

std::wstring ReadProfileText(const std::wstring& file, const std::string& section,
                             const std::string& entry, bool& found) {
    // A value that is not there reads as this marker, which no value holds.
    const wchar_t* missing = L"\x1\x2missing";
    std::wstring buffer(32768, L'\0');
    const DWORD got =
        GetPrivateProfileStringW(win32::Wide(section).c_str(), win32::Wide(entry).c_str(), missing,
                                 buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
    buffer.resize(got);
    found = buffer != missing;
    return found ? buffer : std::wstring();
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
                OnIdle(0);
                continue;
            }
            WaitMessage();
        }
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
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
    return arg.size() > 1 && (arg[0] == '-' || arg[0] == '/');
}

// The message loop runs the pass once its queue is empty.
void CWinApp::ScheduleIdle() {
    if (!m_bIdlePending) {
        m_bIdlePending = true;
        if (HWND hWnd = win32::InterfaceWindow()) {
            PostMessageW(hWnd, WM_NULL, 0, 0);
        }
    }
}

void CWinApp::SetRegistryKey(const std::string& key) {
    m_strRegistryKey = key;
    if (m_strAppName.empty()) {
        m_strAppName = CResourceTable::Get().LoadString(afx::kAppTitleString);
    }
}

int CWinApp::GetProfileInt(const std::string& section, const std::string& entry,
                           int nDefault) const {
    bool found = false;
    const std::string text = win32::Narrow(
        ReadProfileText(ProfilePath(m_strRegistryKey, m_strAppName), section, entry, found));
    if (!found) {
        return nDefault;
    }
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
    bool found = false;
    const std::wstring text =
        ReadProfileText(ProfilePath(m_strRegistryKey, m_strAppName), section, entry, found);
    return found ? win32::Narrow(text) : def;
}

BOOL CWinApp::WriteProfileInt(const std::string& section, const std::string& entry, int nValue) {
    return WriteProfileString(section, entry, std::to_string(nValue));
}

BOOL CWinApp::WriteProfileString(const std::string& section, const std::string& entry,
                                 const std::string& value) {
    return WritePrivateProfileStringW(win32::Wide(section).c_str(), win32::Wide(entry).c_str(),
                                      win32::Wide(value).c_str(),
                                      ProfilePath(m_strRegistryKey, m_strAppName).c_str());
}

BOOL CWinApp::RemoveProfileValue(const std::string& section, const std::string& entry) {
    return WritePrivateProfileStringW(win32::Wide(section).c_str(), win32::Wide(entry).c_str(),
                                      nullptr, ProfilePath(m_strRegistryKey, m_strAppName).c_str());
}

BOOL CWinApp::RemoveProfileSection(const std::string& section) {
    return WritePrivateProfileStringW(win32::Wide(section).c_str(), nullptr, nullptr,
                                      ProfilePath(m_strRegistryKey, m_strAppName).c_str());
}
