#pragma once

#include <string>

// The application's settings in the per-user registry:
// HKEY_CURRENT_USER\Software\<key>\<title>\<section>\<entry>, numbers as
// REG_DWORD and strings as REG_SZ. Without a key the title stands in for it
// (Software\<title>\<title>). Keys are made as values are written; a value of
// the wrong type reads as missing.
class CRegistryProfile {
public:
    CRegistryProfile(std::string strKey, std::string strAppName);

    // "Software\<key>\<title>", the path below HKEY_CURRENT_USER.
    std::wstring AppKeyPath() const;

    // A REG_DWORD read back signed; the default when missing or of another type.
    int GetInt(const std::string& section, const std::string& entry, int nDefault) const;
    // A REG_SZ (or REG_EXPAND_SZ, unexpanded); the default when missing or of
    // another type.
    std::string GetString(const std::string& section, const std::string& entry,
                          const std::string& def) const;
    bool WriteInt(const std::string& section, const std::string& entry, int nValue) const;
    bool WriteString(const std::string& section, const std::string& entry,
                     const std::string& value) const;
    // True when the value is gone afterwards (also when it never was there).
    bool RemoveValue(const std::string& section, const std::string& entry) const;
    // The section's key with every value and key below it.
    bool RemoveSection(const std::string& section) const;

private:
    std::wstring SectionPath(const std::string& section) const;

    std::string m_strKey;
    std::string m_strAppName;
};
