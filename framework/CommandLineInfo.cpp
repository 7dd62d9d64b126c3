#include "framework/CommandLineInfo.h"

#include <QFileInfo>

void CCommandLineInfo::ParseParam(const std::string& param, bool bFlag, bool) {
    if (bFlag) {
        // The program prints nothing and takes no DDE: -p, -pt and -dde change
        // nothing, and a file named with them is opened.
        return;
    }
    if (m_strFileName.empty()) {
        // A file named on the command line is opened by its full path.
        m_strFileName = QFileInfo(QString::fromStdString(param)).absoluteFilePath().toStdString();
        if (m_nShellCommand == FileNew) {
            m_nShellCommand = FileOpen;
        }
    }
}
