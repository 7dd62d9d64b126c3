#pragma once

#include <string>
#include <vector>

// The description-file type for the user's shell, in
// HKEY_CURRENT_USER\Software\Classes: the extension names the type, the type
// its name, its icon (the program's second icon, the document's) and the
// command that opens a file with this program from Explorer, which adds the
// desktop flag so the file goes to a running copy first. The shell's New menu
// offers the type as an empty file.
class CShellFileTypes {
public:
    // One registry value below HKEY_CURRENT_USER: an empty value name is the
    // key's default value. Every value is a REG_SZ.
    struct CValue {
        std::wstring strKey;
        std::wstring strName;
        std::wstring strData;
    };

    // The values for the program at strProgramPath, from the document
    // template's extension (".vsk"), type identifier ("Vesk.Document") and
    // type name ("Vesk Archive").
    static std::vector<CValue> Values(const std::wstring& strProgramPath,
                                      const std::string& strExtension, const std::string& strTypeId,
                                      const std::string& strTypeName);

    // Writes every value that is missing or differs and tells the shell once
    // when one did; true when all of them hold their data afterwards.
    static bool Register(const std::vector<CValue>& values, bool* pbChanged = nullptr);

    // The running program's full path.
    static std::wstring ProgramPath();
};
