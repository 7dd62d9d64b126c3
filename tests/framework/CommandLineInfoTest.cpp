/*
 * Feeds single arguments to CCommandLineInfo::ParseParam and checks the shell command and file
 * name it ends up with. A file name becomes a full path built on the current folder, and the
 * switches tried here change neither result. The expected paths are put together from the running
 * system's folder, root and separator, so the same cases hold on both platforms.
 */
#include "framework/CommandLineInfo.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A full path as the system writes it: "/media/floppy" on POSIX, "Z:\media\floppy" on
// Windows (the drive of the current folder).
#ifdef _WIN32
const std::string kFloppy =
    testing_support::Utf8Of(std::filesystem::current_path().root_name()) + "\\media\\floppy";
#else
const std::string kFloppy = "/media/floppy";
#endif
// The separator the system writes.
const std::string kSeparator(1, testing_support::kSeparator);

} // namespace

TEST(CommandLineInfo, AFileNamedOnTheCommandLineIsOpenedByItsFullPath) {
    struct Case {
        const char* argument;
        std::string fileName;
    };
    const std::string here = testing_support::Utf8Of(std::filesystem::current_path());
    // The second name has its "sub/.." folded away and so gives the same path as the first.
    const Case cases[] = {
        {"photos.vsk", here + kSeparator + "photos.vsk"},
        {"sub/../photos.vsk", here + kSeparator + "photos.vsk"},
        {"/media/floppy/photos.vsk", kFloppy + kSeparator + "photos.vsk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // A fresh object for each case, since the parsed name and command stay in it.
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
        // The last argument tells whether this is the final parameter: false here, as the file
        // name follows.
        info.ParseParam(flag, true, false);
        info.ParseParam("/media/floppy/photos.vsk", false, true);
        EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileOpen);
        EXPECT_EQ(info.m_strFileName, kFloppy + kSeparator + "photos.vsk");

        CCommandLineInfo alone; // without a file: a new document, as with no switch
        alone.ParseParam(flag, true, true);
        EXPECT_EQ(alone.m_nShellCommand, CCommandLineInfo::FileNew);
        EXPECT_EQ(alone.m_strFileName, "");
    }
}
