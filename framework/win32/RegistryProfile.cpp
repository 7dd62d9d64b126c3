/*
 * Reads, writes and removes numbers and strings below one application key in the current user's
 * part of the registry. Each call builds the section's path afresh and, except for RemoveSection,
 * opens the key through a CKey that lives for that call only, so no handle is kept in between.
 * Reading and removing a value open existing keys only, while writing creates what is missing.
 * Failures are not explained to the caller: reads return the given default, the other calls a
 * bool.
 */
#include "framework/win32/RegistryProfile.h"

#include "framework/win32/Win32.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// A key of HKEY_CURRENT_USER, closed when it goes.
class CKey {
public:
    CKey(const std::wstring& path, bool bCreate) {
        // Both branches ask for write access, since RemoveValue opens an existing key and then
        // deletes in it.
        const LSTATUS status =
            bCreate
                ? RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &m_hKey,
                                  nullptr)
                : RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &m_hKey);
        if (status != ERROR_SUCCESS) {
            // A null handle is the sign of failure: callers test Get() for it, and the destructor
            // then closes nothing.
            m_hKey = nullptr;
        }
    }
    ~CKey() {
        if (m_hKey != nullptr) {
            RegCloseKey(m_hKey);
        }
    }
    // A copy would close the same handle a second time.
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;

    HKEY Get() const { return m_hKey; }

private:
    HKEY m_hKey = nullptr;
};

} // namespace

CRegistryProfile::CRegistryProfile(std::string strKey, std::string strAppName)
    : m_strKey(std::move(strKey)), m_strAppName(std::move(strAppName)) {}

std::wstring CRegistryProfile::AppKeyPath() const {
    return L"Software\\" + win32::Wide(m_strKey.empty() ? m_strAppName : m_strKey) + L"\\" +
           win32::Wide(m_strAppName);
}

std::wstring CRegistryProfile::SectionPath(const std::string& section) const {
    return AppKeyPath() + L"\\" + win32::Wide(section);
}

int CRegistryProfile::GetInt(const std::string& section, const std::string& entry,
                             int nDefault) const {
    // Opened without creating, so that asking for a missing setting leaves no empty key behind.
    CKey key(SectionPath(section), false);
    if (key.Get() == nullptr) {
        return nDefault;
    }
    DWORD type = 0;
    std::uint32_t value = 0;
    DWORD size = sizeof value;
    // The size goes in as the room available and comes back as the bytes stored. A longer value
    // makes the call fail, a shorter one is caught by the size test; both give the default.
    if (RegQueryValueExW(key.Get(), win32::Wide(entry).c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value) {
        return nDefault;
    }
    return static_cast<int>(value); // the same 32 bits, read signed
}

std::string CRegistryProfile::GetString(const std::string& section, const std::string& entry,
                                        const std::string& def) const {
    CKey key(SectionPath(section), false);
    if (key.Get() == nullptr) {
        return def;
    }
    const std::wstring name = win32::Wide(entry);
    DWORD type = 0;
    DWORD size = 0;
    // Called without a buffer, this only tells the type and the size in bytes.
    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return def;
    }
    // The value may grow between the two calls: ask again while it does.
    std::vector<wchar_t> buffer;
    LSTATUS status = ERROR_MORE_DATA;
    while (status == ERROR_MORE_DATA) {
        // One character more than the reported size needs: 10 bytes give 6 characters, so 12 bytes
        // are offered. The spare one also covers an odd byte count, which the division rounds
        // down.
        buffer.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        // When the buffer is too small, the call puts the size now needed into size, and the next
        // round allocates from that.
        status = RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(buffer.data()), &size);
    }
    // The type is tested again because the value may have been replaced since the first query.
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return def;
    }
    // Stored with or without its terminating zero: the text ends at the first.
    std::wstring text(buffer.data(), size / sizeof(wchar_t));
    if (const std::size_t end = text.find(L'\0'); end != std::wstring::npos) {
        text.resize(end);
    }
    return win32::Narrow(text);
}

bool CRegistryProfile::WriteInt(const std::string& section, const std::string& entry,
                                int nValue) const {
    CKey key(SectionPath(section), true);
    // Stored as the same 32 bits: -1 is written as 0xFFFFFFFF, and GetInt turns it back into -1.
    const auto value = static_cast<std::uint32_t>(nValue);
    return key.Get() != nullptr &&
           RegSetValueExW(key.Get(), win32::Wide(entry).c_str(), 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
}

bool CRegistryProfile::WriteString(const std::string& section, const std::string& entry,
                                   const std::string& value) const {
    CKey key(SectionPath(section), true);
    const std::wstring text = win32::Wide(value);
    // The size is in bytes and includes the terminating zero: "abc" is stored as 8 bytes, an empty
    // string as 2.
    return key.Get() != nullptr &&
           RegSetValueExW(key.Get(), win32::Wide(entry).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool CRegistryProfile::RemoveValue(const std::string& section, const std::string& entry) const {
    CKey key(SectionPath(section), false);
    if (key.Get() == nullptr) {
        return true;
    }
    const LSTATUS status = RegDeleteValueW(key.Get(), win32::Wide(entry).c_str());
    // A value that was not there counts as success, so removing it twice gives true both times.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool CRegistryProfile::RemoveSection(const std::string& section) const {
    const LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, SectionPath(section).c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}
