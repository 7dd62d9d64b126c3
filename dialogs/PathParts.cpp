#include "dialogs/PathParts.h"

#include "platform/Path.h"

void CPathParts::SetPath(std::string path) {
    m_strFullPath = std::move(path);
    // The last separator proper: the colon of "C:Buffer" is none, so that
    // such a path is all file name.
    std::size_t p = std::string::npos;
    for (std::size_t i = m_strFullPath.size(); i-- > 0;) {
        if (platform::IsSeparator(m_strFullPath[i])) {
            p = i;
            break;
        }
    }
    if (p == std::string::npos) {
        m_strDirectorySlash.clear();
        m_strDirectory.clear();
        m_strFileName = m_strFullPath;
        return;
    }
    if (p == 0) {
        // Directly in the root: the root is the directory, with its separator.
        m_strDirectorySlash = m_strFullPath.substr(0, 1);
        m_strDirectory = m_strDirectorySlash;
        m_strFileName = m_strFullPath.substr(1);
        return;
    }
    m_strDirectorySlash = m_strFullPath.substr(0, p + 1);
    m_strDirectory = m_strFullPath.substr(0, p);
    m_strFileName = m_strFullPath.substr(p + 1);
    // A drive root keeps its separator ("X:" becomes "X:/", or "X:\" on Windows
    // when the path has a backslash there).
    if (m_strDirectory.size() == 2 && m_strDirectory[1] == ':') {
        m_strDirectory += m_strFullPath[p];
    }
}
