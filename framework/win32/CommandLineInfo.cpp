#include "framework/CommandLineInfo.h"

#include "framework/win32/Win32.h"

namespace {

std::string FullPath(const std::string& path) {
    const std::wstring wide = win32::Wide(path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return path;
    }
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
    return win32::Narrow(full);
}

} // namespace

void CCommandLineInfo::ParseParam(const std::string& param, bool bFlag, bool) {
    if (bFlag) {
        // The program prints nothing and takes no DDE: -p, -pt and -dde change
        // nothing, and a file named with them is opened.
        return;
    }
    if (m_strFileName.empty()) {
        // A file named on the command line is opened by its full path.
        m_strFileName = FullPath(param);
        if (m_nShellCommand == FileNew) {
            m_nShellCommand = FileOpen;
        }
    }
}
