#pragma once

#include <string>

// A full path taken apart at its last separator: the directory with and
// without its trailing separator, and the file name.
class CPathParts {
public:
    CPathParts() = default;
    virtual ~CPathParts() = default;

    // Stores the path in m_strFullPath and splits it into the other three.
    void SetPath(std::string path);

    std::string m_strDirectory;      // without the trailing separator
    std::string m_strFileName;       // after the last separator
    std::string m_strDirectorySlash; // with the trailing separator
    std::string m_strFullPath;       // as last given to SetPath
};
