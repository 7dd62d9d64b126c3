#include "dialogs/PathParts.h"

#include "platform/Path.h"

void CPathParts::SetPath(std::string path) {
    m_strFullPath = std::move(path);
    const std::size_t p = platform::LastSeparator(m_strFullPath);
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
    // A drive root keeps its separator ("X:" becomes "X:/").
    if (m_strDirectory.size() == 2 && m_strDirectory[1] == ':') {
        m_strDirectory += platform::kPathSeparator;
    }
}
