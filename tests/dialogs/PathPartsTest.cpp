#include "dialogs/PathParts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PathParts, SplitsAtTheLastSeparator) {
    struct Case {
        std::string path;
        std::string directory;
        std::string directorySlash;
        std::string fileName;
    };
    const Case cases[] = {
        {"/media/disk/GAMES/Buffer", "/media/disk/GAMES", "/media/disk/GAMES/", "Buffer"},
        // A drive root keeps its separator; any first character counts as a drive.
        {"C:/Buffer", "C:/", "C:/", "Buffer"},
        {"z:/photos.001", "z:/", "z:/", "photos.001"},
        {"::/x", "::/", "::/", "x"},
        // Two characters without a colon are a plain directory.
        {"AB/x", "AB", "AB/", "x"},
        // The root of the file system keeps its separator too, so that it
        // still names the root.
        {"/Buffer", "/", "/", "Buffer"},
        {"/", "/", "/", ""},
        // No separator at all: the whole path is the file name.
        {"Buffer", "", "", "Buffer"},
        {"C:Buffer", "", "", "C:Buffer"},
        // A network share: up to, not including, the last separator.
        {"//server/share/Buffer", "//server/share", "//server/share/", "Buffer"},
        // A trailing separator leaves an empty file name.
        {"/home/user/GAMES/", "/home/user/GAMES", "/home/user/GAMES/", ""},
        {"C:/GAMES/", "C:/GAMES", "C:/GAMES/", ""},
        {"", "", "", ""},
#ifdef _WIN32
        // Windows writes backslashes, and a drive's colon is no separator.
        {"C:\\GAMES\\Buffer", "C:\\GAMES", "C:\\GAMES\\", "Buffer"},
        {"C:\\Buffer", "C:\\", "C:\\", "Buffer"},
        {"\\\\server\\share\\Buffer", "\\\\server\\share", "\\\\server\\share\\", "Buffer"},
        {"C:\\GAMES\\", "C:\\GAMES", "C:\\GAMES\\", ""},
        {"A:photos.001", "", "", "A:photos.001"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CPathParts parts;
        parts.SetPath(c.path);
        EXPECT_EQ(parts.m_strFullPath, c.path);
        EXPECT_EQ(parts.m_strDirectory, c.directory);
        EXPECT_EQ(parts.m_strDirectorySlash, c.directorySlash);
        EXPECT_EQ(parts.m_strFileName, c.fileName);
    }
}

TEST(PathParts, EachPathReplacesAllFourParts) {
    CPathParts parts;
    EXPECT_EQ(parts.m_strDirectory + parts.m_strFileName + parts.m_strDirectorySlash +
                  parts.m_strFullPath,
              "");
    parts.SetPath("/media/disk/photos.bin");
    parts.SetPath("Buffer");
    EXPECT_EQ(parts.m_strDirectory, "");
    EXPECT_EQ(parts.m_strDirectorySlash, "");
    EXPECT_EQ(parts.m_strFileName, "Buffer");
    EXPECT_EQ(parts.m_strFullPath, "Buffer");
}

} // namespace
