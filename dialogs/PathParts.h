#pragma once

#include <string>

// A full path taken apart at its last separator: the directory with and
// without its trailing separator, and the file name.
//
// Two directories keep their separator in m_strDirectory, so that they still
// name the directory: a drive root ("X:" becomes "X:/") and the root of the
// file system ("/Buffer" gives the directory "/" and the file name "Buffer").
class CPathParts {
public:
    CPathParts() = default;
    virtual ~CPathParts() = default;

    // Stores the path in m_strFullPath and splits it into the other three.
    void SetPath(std::string path);

    std::string m_strDirectory;      // without the trailing separator, but a root keeps it
    std::string m_strFileName;       // after the last separator
    std::string m_strDirectorySlash; // with the trailing separator
    std::string m_strFullPath;       // as last given to SetPath
};
