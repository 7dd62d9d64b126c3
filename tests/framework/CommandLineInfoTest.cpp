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

TEST(CommandLineInfo, ThePrintAndDdeSwitchesArePassedOverAndAFileNamedWithThemIsOpened) {
    for (const char* flag : {"p", "pt", "dde", "P", "Pt", "DDE", "x"}) {
        SCOPED_TRACE(flag);
        CCommandLineInfo info;
        info.ParseParam(flag, true, false);
        info.ParseParam("/media/floppy/photos.vsk", false, true);
        EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileOpen);
        EXPECT_EQ(info.m_strFileName, "/media/floppy/photos.vsk");

        CCommandLineInfo alone; // without a file: a new document, as with no switch
        alone.ParseParam(flag, true, true);
        EXPECT_EQ(alone.m_nShellCommand, CCommandLineInfo::FileNew);
        EXPECT_EQ(alone.m_strFileName, "");
    }
}
