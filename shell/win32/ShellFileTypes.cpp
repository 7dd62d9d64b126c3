/*
 * Builds the registry values that tie a file extension to this program and writes those that
 * differ. Values only composes strings; Register does the writing for the current user and reads
 * each value through Holds first, so a repeated run with the same data sets no value and leaves
 * the shell alone. ProgramPath gives a path of the kind Values takes.
 */
#include "shell/win32/ShellFileTypes.h"

#include "platform/win32/WideText.h"

#include <windows.h>

#include <shlobj.h>

namespace {

const std::wstring kClasses = L"Software\\Classes\\";

// The data of a REG_SZ value; false when it is missing or of another type.
bool Holds(HKEY key, const std::wstring& name, const std::wstring& data) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return false;
    }
    // size is in bytes and the stored text may lack its ending zero, so the buffer gets one
    // character more. "ab" stored with its zero is 6 bytes: 3 characters, 4 in the buffer, and 2
    // once the zero is popped.
    std::wstring held(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(held.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(held.data()),
                         &size) != ERROR_SUCCESS) {
        return false;
    }
    held.resize(size / sizeof(wchar_t));
    while (!held.empty() && held.back() == L'\0') {
        held.pop_back();
    }
    return held == data;
}

} // namespace

std::vector<CShellFileTypes::CValue> CShellFileTypes::Values(const std::wstring& strProgramPath,
                                                             const std::string& strExtension,
                                                             const std::string& strTypeId,
                                                             const std::string& strTypeName) {
    const std::wstring extension = kClasses + platform::Widen(strExtension);
    const std::wstring type = kClasses + platform::Widen(strTypeId);
    // The quotes around the program and %1 keep a path with spaces one argument. NullFile carries
    // no data: its presence is what counts.
    return {
        {extension, L"", platform::Widen(strTypeId)},
        {extension + L"\\ShellNew", L"NullFile", L""},
        {type, L"", platform::Widen(strTypeName)},
        {type + L"\\DefaultIcon", L"", strProgramPath + L",1"},
        {type + L"\\shell\\open\\command", L"",
         L"\"" + strProgramPath + L"\" --from-desktop \"%1\""},
    };
}

bool CShellFileTypes::Register(const std::vector<CValue>& values, bool* pbChanged) {
    bool bAll = true;
    bool bChanged = false;
    for (const CValue& value : values) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, value.strKey.c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            // A key that cannot be opened fails the whole result, but the remaining values are
            // still tried.
            bAll = false;
            continue;
        }
        if (!Holds(key, value.strName, value.strData)) {
            bChanged = true;
            // The length is in bytes and counts the ending zero, as REG_SZ data requires.
            if (RegSetValueExW(key, value.strName.c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(value.strData.c_str()),
                               static_cast<DWORD>((value.strData.size() + 1) * sizeof(wchar_t))) !=
                ERROR_SUCCESS) {
                bAll = false;
            }
        }
        RegCloseKey(key);
    }
    if (bChanged) {
        // Explorer picks the new icon and command up at once.
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    }
    if (pbChanged != nullptr) {
        *pbChanged = bChanged;
    }
    return bAll;
}

std::wstring CShellFileTypes::ProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        // A length equal to the buffer's size means the path was cut, so only a shorter one is
        // complete. The buffer grows from 260 to 520 characters and on.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2); // cut short: a long path
    }
}
