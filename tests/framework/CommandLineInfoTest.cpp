#include "framework/CommandLineInfo.h"

#include <gtest/gtest.h>

#include <QDir>

TEST(CommandLineInfo, AFileNamedOnTheCommandLineIsOpenedByItsFullPath) {
    struct Case {
        const char* argument;
        std::string fileName;
    };
    const std::string here = QDir::currentPath().toStdString();
    const Case cases[] = {
        {"photos.vsk", here + "/photos.vsk"},
        {"sub/../photos.vsk", here + "/photos.vsk"},
        {"/media/floppy/photos.vsk", "/media/floppy/photos.vsk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        CCommandLineInfo info;
        info.ParseParam(c.argument, false, true);
        EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileOpen);
        EXPECT_EQ(info.m_strFileName, c.fileName);
    }
}
