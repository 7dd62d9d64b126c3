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

TEST(CommandLineInfo, ThePrintAndDdeSwitchesAskForNothingEvenWithAFileName) {
    for (const char* flag : {"p", "pt", "dde", "P", "DDE"}) {
        SCOPED_TRACE(flag);
        CCommandLineInfo info;
        info.ParseParam(flag, true, false);
        info.ParseParam("/media/floppy/photos.vsk", false, true);
        EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileNothing);
        EXPECT_EQ(info.m_strFileName, "/media/floppy/photos.vsk");
    }
    CCommandLineInfo other; // any other switch leaves the file to be opened
    other.ParseParam("x", true, false);
    other.ParseParam("/media/floppy/photos.vsk", false, true);
    EXPECT_EQ(other.m_nShellCommand, CCommandLineInfo::FileOpen);
}
