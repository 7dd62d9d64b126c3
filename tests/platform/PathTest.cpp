/*
 * Pins down how the platform layer splits, joins and compares paths, judges and converts stored
 * names, and tells what lies at a path. The first two tests run on every system and branch inside;
 * the others are built for one system only, since separators, roots and links differ. Splitting
 * and joining belong together: what FolderPartOf and FileNameOf take apart, JoinPath must put back
 * without moving the file. Tests that need real files make them in a TempDir of their own.
 */
#include "platform/Path.h"
#include "platform/FileSystem.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#ifdef _WIN32
#include <cctype>

#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

// Stored names Windows cannot give a file, and what its refusal says; Linux
// creates every one of them.
struct NameCase {
    const char* name;
    // Only the beginning of the expected reason. The device is named in upper case however it was
    // spelt, so "Com1.txt" is reported as COM1.
    const char* windowsSays; // "" when Windows creates it too
};
// The part before the first full stop must match a device name as a whole: "nul.tar.gz" is
// refused, while "com10.txt", "console.txt" and "auxiliary" pass.
const NameCase kNames[] = {
    {"photos.tar", ""},
    {"caf\xC3\xA9 \xE2\x80\x94 \xD0\xB4\xD0\xB0.txt", ""}, // letters of any script
    {"aux.tar", "is the name of a device on Windows (AUX)"},
    {"Com1.txt", "is the name of a device on Windows (COM1)"},
    {"CON", "is the name of a device on Windows (CON)"},
    {"nul.tar.gz", "is the name of a device on Windows (NUL)"},
    {"lpt9", "is the name of a device on Windows (LPT9)"},
    {"PRN .doc", "is the name of a device on Windows (PRN)"}, // blanks before the extension go
    {"COM\xC2\xB9.txt", "is the name of a device on Windows (COM\xC2\xB9)"},
    {"com10.txt", ""},
    {"console.txt", ""},
    {"auxiliary", ""},
    {"photos.tar:hidden", "holds ':', with which Windows would write a hidden stream"},
    {"a<b", "holds '<'"},
    {"a>b", "holds '>'"},
    {"say \"hi\"", "holds '\"'"},
    {"a|b", "holds '|'"},
    {"why?", "holds '?'"},
    {"*.tar", "holds '*'"},
    {"tab\there", "holds a control character"},
    {"report.", "ends in a full stop"},
    {"report ", "ends in a blank"},
};

} // namespace

TEST(PathTest, WhyNameCannotBeCreatedNamesWhatWindowsRefuses) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        const std::string why = platform::WhyNameCannotBeCreated(c.name);
#ifdef _WIN32
        if (*c.windowsSays == '\0') {
            EXPECT_EQ(why, "");
        } else {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test and more text may follow.
            EXPECT_EQ(why.rfind(c.windowsSays, 0), 0u) << why;
        }
#else
        EXPECT_EQ(why, "");
#endif
    }
}

// A name that is valid UTF-8 comes through unchanged on both systems. 0xE9 opens a sequence of
// three bytes in UTF-8 and a full stop cannot continue it, so latin1 is not valid and has to be
// converted on Windows.
TEST(PathTest, StoredNamesThatAreNotUtf8AreTakenInTheAnsiCodePageOnWindowsOnly) {
    const std::string latin1 = "caf\xE9.txt"; // written by a system with code page 1252
    const std::string utf8 = "caf\xC3\xA9.txt";
    EXPECT_EQ(platform::FileNameFromStoredName(utf8), utf8);
    EXPECT_EQ(platform::FileNameFromStoredName("photos.tar"), "photos.tar");
#ifdef _WIN32
    // The expected letters hold for code page 1252; another one may give the same bytes other
    // letters, so the rest is skipped rather than failed.
    if (::GetACP() != 1252) {
        GTEST_SKIP() << "the ANSI code page here is " << ::GetACP() << ", not 1252";
    }
    EXPECT_EQ(platform::FileNameFromStoredName(latin1), utf8);
    // Bytes no UTF-8 name holds, in the ANSI code page's letters.
    EXPECT_EQ(platform::FileNameFromStoredName("\xC4rger \xFC\xE4"),
              "\xC3\x84rger \xC3\xBC\xC3\xA4");
#else
    EXPECT_EQ(platform::FileNameFromStoredName(latin1), latin1); // a valid Linux name as it is
#endif
}

#ifndef _WIN32

// The end of the folder is not looked at: a trailing separator is doubled, and an empty folder
// gives a path at the root. The last case fits FolderPartOf, which returns "" for a file at the
// root.
TEST(PathTest, JoinPathAlwaysAddsTheSeparator) {
    EXPECT_EQ(platform::kPathSeparator, '/');
    EXPECT_EQ(platform::JoinPath("/mnt/a", "photos.002"), "/mnt/a/photos.002");
    EXPECT_EQ(platform::JoinPath("/mnt/a/", "photos.002"), "/mnt/a//photos.002");
    EXPECT_EQ(platform::JoinPath("", "photos.001"), "/photos.001");
}

// Positions count from zero: the separators in "/a/b.c/d" are at 0, 2 and 6. Without a separator
// the whole path is the file name; after a trailing one the name is empty.
TEST(PathTest, LastSeparatorAndFileName) {
    EXPECT_EQ(platform::LastSeparator("/a/b.c/d"), 6u);
    EXPECT_EQ(platform::LastSeparator("plain"), std::string::npos);
    EXPECT_EQ(platform::FileNameOf("/a/b.c/photos.vsk"), "photos.vsk");
    EXPECT_EQ(platform::FileNameOf("photos.vsk"), "photos.vsk");
    EXPECT_EQ(platform::FileNameOf("/dir/"), "");
}

// The file itself decides, so hard links, symbolic links and dots in the path make no difference.
// A path with no file behind it is not even the same as itself, so false does not prove that two
// paths differ.
TEST(PathTest, IsSameFileComparesTheFileNotTheSpelling) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
    WriteBytes(dir / "a", "same");
    WriteBytes(dir / "b", "same");
    ASSERT_EQ(::link((dir / "a").c_str(), (dir / "hard").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "a").c_str(), (dir / "soft").c_str()), 0);

    EXPECT_TRUE(platform::IsSameFile(dir / "a", dir / "a"));
    EXPECT_TRUE(platform::IsSameFile(dir / "a", dir / "sub/../a"));
    EXPECT_TRUE(platform::IsSameFile(dir / "a", dir.Path() + "//a"));
    EXPECT_TRUE(platform::IsSameFile(dir / "a", dir / "hard"));
    EXPECT_TRUE(platform::IsSameFile(dir / "soft", dir / "a"));
    EXPECT_FALSE(platform::IsSameFile(dir / "a", dir / "b")); // same bytes, other file
    EXPECT_FALSE(platform::IsSameFile(dir / "a", dir / "missing"));
    EXPECT_FALSE(platform::IsSameFile(dir / "missing", dir / "missing"));
}

TEST(PathTest, FolderOfABareNameIsTheCurrentFolderAndTheRootKeepsItsSeparator) {
    EXPECT_EQ(platform::FolderOf("/a/b/photos.vsk"), "/a/b");
    EXPECT_EQ(platform::FolderOf("/photos.vsk"), "/");
    EXPECT_EQ(platform::FolderOf("photos.vsk"), ".");
}

// A wider question than that of IsSameFile, as it also covers files not there yet. Two paths match
// if they lead to one file, or if they lie in one folder and their names are alike but for case.
// True is therefore a caution and not a proof: on a disk that tells case apart, such names can be
// two files.
TEST(PathTest, NamesThatMightBeOneFileDifferOnlyInCaseInOneFolder) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
    WriteBytes(dir / "photos.002", "piece");
    // The two names are unlike, so only the identity of the file can make this pair match.
    ASSERT_EQ(::link((dir / "photos.002").c_str(), (dir / "other-name").c_str()), 0);
    struct Case {
        std::string a;
        std::string b;
        bool might;
    };
    const Case cases[] = {
        {dir / "PHOTOS.002", dir / "photos.002", true},        // a case-blind disk holds one
        {dir / "Photos.003", dir / "photos.003", true},        // neither exists yet
        {dir / "sub/../photos.002", dir / "Photos.002", true}, // one folder, two spellings
        {dir / "other-name", dir / "photos.002", true},        // a hard link
        {dir / "sub/photos.002", dir / "photos.002", false},   // another folder
        {dir / "photos.0002", dir / "photos.002", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(platform::MightBeSameFile(c.a, c.b), c.might);
    }
    EXPECT_TRUE(platform::SameNameIgnoringCase("PhOtOs.VsK", "photos.vsk"));
    EXPECT_FALSE(platform::SameNameIgnoringCase("photos.vsk", "photos.vs"));
}

TEST(PathTest, KindOfEntryLooksAtTheNameNotAtWhatALinkPointsTo) {
    TempDir dir;
    WriteBytes(dir / "file", "x");
    // The target is a device, so a lookup that followed the link would answer Other instead of
    // SymbolicLink.
    ASSERT_EQ(::symlink("/dev/null", (dir / "link").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    std::string what;
    EXPECT_EQ(platform::KindOfEntry(dir / "file"), platform::EntryKind::RegularFile);
    EXPECT_EQ(platform::KindOfEntry(dir / "link"), platform::EntryKind::SymbolicLink);
    EXPECT_EQ(platform::KindOfEntry(dir / "missing"), platform::EntryKind::Missing);
    EXPECT_EQ(platform::KindOfEntry(dir / "fifo", &what), platform::EntryKind::Other);
    EXPECT_EQ(what, "a FIFO");
    EXPECT_EQ(platform::KindOfEntry(dir.Path(), &what), platform::EntryKind::Other);
    EXPECT_EQ(what, "a folder");
    EXPECT_EQ(platform::KindOfEntry("/dev/null", &what), platform::EntryKind::Other);
    EXPECT_EQ(what, "a character device");
}

// A listing that says it is complete is taken for every name there: a run
// treats each name not in it as free without looking it up.
TEST(PathTest, NamesInFolderSaysWhetherItReadTheFolderWhole) {
    TempDir dir;
    bool complete = false;
    EXPECT_TRUE(platform::NamesInFolder(dir.Path(), &complete).empty());
    EXPECT_TRUE(complete) << "an empty folder is read whole";
    WriteBytes(dir / "photos.001", "x");
    ASSERT_TRUE(std::filesystem::create_directory(dir / "photos.002"));
    auto names = platform::NamesInFolder(dir.Path(), &complete);
    // Folders are read in no promised order, hence the sorting. A subfolder is listed like a file,
    // but "." and ".." are not.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"photos.001", "photos.002"}));
    EXPECT_TRUE(complete);
    // The flag is still true from the call before, so this also shows that a failure resets it.
    // The empty list alone would look like an empty folder.
    EXPECT_TRUE(platform::NamesInFolder(dir / "missing", &complete).empty());
    EXPECT_FALSE(complete) << "a folder that is not there is not an empty one";
    EXPECT_TRUE(platform::NamesInFolder(dir / "photos.001", &complete).empty());
    EXPECT_FALSE(complete) << "nor is a file";
}

TEST(PathTest, FolderPartOfIsWhatJoinPathTakesBack) {
    struct Case {
        std::string path;
        std::string folderPart;
        std::string::size_type root;
    };
    // For "/photos.vsk" the root is 1 character long, yet the folder part is "", because JoinPath
    // adds a separator in any case. A part of "/" would lead to "//photos.001".
    const Case cases[] = {
        {"/a/b/photos.vsk", "/a/b", 1},
        {"/photos.vsk", "", 1}, // JoinPath gives "/photos.001" again
        {"photos.vsk", ".", 0},
        {"a\\b.vsk", ".", 0}, // a backslash is a letter of the name here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::FolderPartOf(c.path), c.folderPart);
        EXPECT_EQ(platform::RootLength(c.path), c.root);
    }
    EXPECT_TRUE(platform::IsSeparator('/'));
    EXPECT_FALSE(platform::IsSeparator('\\'));
    EXPECT_EQ(platform::JoinPath(platform::FolderPartOf("/photos.vsk"), "photos.001"),
              "/photos.001");
    EXPECT_TRUE(platform::kFileNamesHaveCase);
}

#endif

#ifdef _WIN32

TEST(PathTest, WindowsSpellingsOfFoldersAndNames) {
    EXPECT_EQ(platform::kPathSeparator, '\\');
    EXPECT_FALSE(platform::kFileNamesHaveCase);
    struct Case {
        std::string path;
        std::string name;
        std::string folder;
        std::string folderPart;
    };
    // The folder loses its last separator unless that belongs to a root: "C:\photos\p.vsk" gives
    // "C:\photos", but "A:\photos.vsk" gives "A:\", since "A:" alone means the drive's current
    // folder. A server with its share counts as a root as well. The two folder columns differ only
    // for "\photos.vsk", where the part is "" because JoinPath adds the separator again.
    const Case cases[] = {
        {"C:\\photos\\p.vsk", "p.vsk", "C:\\photos", "C:\\photos"},
        {"A:\\photos.vsk", "photos.vsk", "A:\\", "A:\\"}, // a drive root keeps its "\"
        {"a:/photos.vsk", "photos.vsk", "a:/", "a:/"},
        {"A:photos.vsk", "photos.vsk", "A:", "A:"}, // the drive's current folder
        {"C:photos.bin", "photos.bin", "C:", "C:"},
        {"\\\\srv\\share\\p.vsk", "p.vsk", "\\\\srv\\share\\", "\\\\srv\\share\\"},
        {"\\\\srv\\share\\dir\\p.vsk", "p.vsk", "\\\\srv\\share\\dir", "\\\\srv\\share\\dir"},
        {"//srv/share/p.vsk", "p.vsk", "//srv/share/", "//srv/share/"},
        {"\\photos.vsk", "photos.vsk", "\\", ""}, // the current drive's root
        {"Z:\\tmp/disk\\photos.vsk", "photos.vsk", "Z:\\tmp/disk", "Z:\\tmp/disk"},
        {"dir/sub\\p.vsk", "p.vsk", "dir/sub", "dir/sub"},
        {"photos.vsk", "photos.vsk", ".", "."},
        {"Z:\\tmp\\", "", "Z:\\tmp", "Z:\\tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::FileNameOf(c.path), c.name);
        EXPECT_EQ(platform::FolderOf(c.path), c.folder);
        EXPECT_EQ(platform::FolderPartOf(c.path), c.folderPart);
    }
    EXPECT_EQ(platform::RootLength("A:\\x"), 3u);
    EXPECT_EQ(platform::RootLength("A:x"), 2u);
    // Server and share are part of the root, with the separator after them: 2 + 3 + 1 + 5 + 1 = 12
    // characters.
    EXPECT_EQ(platform::RootLength("\\\\srv\\share\\x"), 12u);
    EXPECT_EQ(platform::RootLength("\\x"), 1u);
    EXPECT_EQ(platform::RootLength("x\\y"), 0u);
}

TEST(PathTest, JoinPathOnWindowsAddsNoSeparatorAfterARootOrADrive) {
    struct Case {
        std::string dir;
        std::string joined;
    };
    // A separator is added unless the folder ends in one or is a bare drive; "A:\photos.001" would
    // be in another place than "A:photos.001". An empty folder still gets one, which leads to the
    // root of the current drive.
    const Case cases[] = {
        {"A:", "A:photos.001"}, // beside A:photos.vsk, not at the root
        {"A:\\", "A:\\photos.001"},
        {"a:/", "a:/photos.001"},
        {"\\\\srv\\share\\", "\\\\srv\\share\\photos.001"},
        {"C:\\disk", "C:\\disk\\photos.001"},
        {"C:/disk/", "C:/disk/photos.001"},
        {"", "\\photos.001"},
        {".", ".\\photos.001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        EXPECT_EQ(platform::JoinPath(c.dir, "photos.001"), c.joined);
    }
    // What a description's path gives its pieces.
    for (const std::string path : {"A:photos.vsk", "A:\\photos.vsk", "\\photos.vsk",
                                   "\\\\srv\\share\\photos.vsk", "C:\\disk\\photos.vsk"}) {
        // The path must come back letter for letter: "A:photos.vsk" splits into "A:" and
        // "photos.vsk", and "\photos.vsk" into "" and "photos.vsk".
        SCOPED_TRACE(path);
        EXPECT_EQ(platform::JoinPath(platform::FolderPartOf(path), platform::FileNameOf(path)),
                  path);
    }
}

namespace {

// The other spelling of an existing path: the drive letter in the other case,
// '/' for every '\', and the file name in upper case.
std::string OtherSpelling(const std::string& path) {
    std::string other = path;
    for (char& c : other) {
        c = c == '\\' ? '/' : c;
    }
    if (other.size() > 1 && other[1] == ':') {
        other[0] = static_cast<char>(std::islower(static_cast<unsigned char>(other[0]))
                                         ? std::toupper(static_cast<unsigned char>(other[0]))
                                         : std::tolower(static_cast<unsigned char>(other[0])));
    }
    // This needs the '\' already replaced above. Without any '/', rfind gives npos and adding 1
    // wraps to 0, so the whole text is changed. "C:\t\a.bin" becomes "c:/t/A.BIN"; the folders
    // between keep their case.
    for (auto i = other.rfind('/') + 1; i < other.size(); ++i) {
        other[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(other[i])));
    }
    return other;
}

} // namespace

TEST(PathTest, IsSameFileOnWindowsKnowsAFileUnderEverySpelling) {
    TempDir dir;
    std::filesystem::create_directory(testing_support::PathOf(dir / "sub"));
    WriteBytes(dir / "a.bin", "same");
    WriteBytes(dir / "b.bin", "same");
    // CreateHardLinkW takes the new name first and the existing file second, the reverse of
    // link().
    ASSERT_TRUE(::CreateHardLinkW(testing_support::PathOf(dir / "hard.bin").c_str(),
                                  testing_support::PathOf(dir / "a.bin").c_str(), nullptr));
    const std::string a = dir / "a.bin";
    ASSERT_NE(OtherSpelling(a), a);

    EXPECT_TRUE(platform::IsSameFile(a, a));
    EXPECT_TRUE(platform::IsSameFile(a, OtherSpelling(a))) << OtherSpelling(a);
    EXPECT_TRUE(platform::IsSameFile(a, dir / "sub\\..\\a.bin"));
    EXPECT_TRUE(platform::IsSameFile(a, dir / "hard.bin"));
    EXPECT_TRUE(platform::IsSameFile(dir.Path(), OtherSpelling(dir.Path()))); // folders open too
    EXPECT_FALSE(platform::IsSameFile(a, dir / "b.bin")); // same bytes, other file
    EXPECT_FALSE(platform::IsSameFile(a, dir / "missing.bin"));
    EXPECT_FALSE(platform::IsSameFile(dir / "missing.bin", dir / "missing.bin"));

    struct Case {
        std::string a;
        std::string b;
        bool might;
    };
    // The fourth pair needs case rules beyond A to Z. In the fifth the file names are equal, so
    // only the folder makes it false.
    const Case cases[] = {
        {OtherSpelling(a), a, true},
        {dir / "PHOTOS.003", dir / "photos.003", true}, // neither exists yet
        {OtherSpelling(dir / "photos.003"), dir / "photos.003", true},
        {dir / "\xC3\x89T\xC3\x89.001", dir / "\xC3\xA9t\xC3\xA9.001", true}, // ÉTÉ and été
        {dir / "sub\\a.bin", a, false},
        {dir / "photos.0003", dir / "photos.003", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(platform::MightBeSameFile(c.a, c.b), c.might);
    }
}

TEST(PathTest, KindOfEntryOnWindows) {
    TempDir dir;
    WriteBytes(dir / "file.bin", "x");
    std::string what;
    EXPECT_EQ(platform::KindOfEntry(dir / "file.bin"), platform::EntryKind::RegularFile);
    EXPECT_EQ(platform::KindOfEntry(OtherSpelling(dir / "file.bin")),
              platform::EntryKind::RegularFile);
    EXPECT_EQ(platform::KindOfEntry(dir / "missing"), platform::EntryKind::Missing);
    EXPECT_EQ(platform::KindOfEntry(dir.Path(), &what), platform::EntryKind::Other);
    EXPECT_EQ(what, "a folder");
    for (const std::string& device : {std::string("NUL"), dir / "aux.tar", dir / "Com1.txt"}) {
        SCOPED_TRACE(device);
        // Emptied on each pass, or the text left by the device before could satisfy the check
        // below.
        what.clear();
        EXPECT_EQ(platform::KindOfEntry(device, &what), platform::EntryKind::Other);
        EXPECT_EQ(what, "a device");
    }
}

TEST(PathTest, KindOfEntryOnWindowsTakesALinkForALink) {
    TempDir dir;
    WriteBytes(dir / "file.bin", "x");
    const std::wstring link = testing_support::PathOf(dir / "link.bin").wstring();
    if (!::CreateSymbolicLinkW(link.c_str(), testing_support::PathOf(dir / "file.bin").c_str(),
                               0) ||
        ::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // Windows asks for a privilege; Wine says yes and makes none.
        GTEST_SKIP() << "no symbolic link can be made here";
    }
    // The target is a regular file, so RegularFile here would mean that the link had been
    // followed.
    EXPECT_EQ(platform::KindOfEntry(dir / "link.bin"), platform::EntryKind::SymbolicLink);
}

// What is named must exist and be of the right kind: SyncFolder fails for a missing folder and
// also for a regular file.
TEST(PathTest, SyncOnWindowsFlushesFilesAndNeedsTheFolder) {
    TempDir dir;
    WriteBytes(dir / "piece.001", "piece");
    EXPECT_TRUE(platform::SyncFileAndDirectory(dir / "piece.001"));
    EXPECT_FALSE(platform::SyncFileAndDirectory(dir / "missing.001"));
    EXPECT_TRUE(platform::SyncFolder(dir.Path()));
    EXPECT_FALSE(platform::SyncFolder(dir / "missing"));
    EXPECT_FALSE(platform::SyncFolder(dir / "piece.001"));
}

#endif
