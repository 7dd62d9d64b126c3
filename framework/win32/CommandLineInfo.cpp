#include "framework/CommandLineInfo.h"

#include "framework/win32/Win32.h"

void CCommandLineInfo::ParseParam(const std::string& param, bool bFlag, bool) {
    if (bFlag) {
        // The program prints nothing and takes no DDE: -p, -pt and -dde change
        // nothing, and a file named with them is opened.
        return;
    }
    if (m_strFileName.empty()) {
        // A file named on the command line is opened by its full path.
        m_strFileName = win32::FullPath(param);
        if (m_nShellCommand == FileNew) {
            m_nShellCommand = FileOpen;
        }
    }
}
