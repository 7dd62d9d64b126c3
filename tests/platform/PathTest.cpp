#include "platform/Path.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

using testing_support::TempDir;
using testing_support::WriteBytes;

TEST(PathTest, JoinPathAlwaysAddsTheSeparator) {
    EXPECT_EQ(platform::kPathSeparator, '/');
    EXPECT_EQ(platform::JoinPath("/mnt/a", "photos.002"), "/mnt/a/photos.002");
    EXPECT_EQ(platform::JoinPath("/mnt/a/", "photos.002"), "/mnt/a//photos.002");
    EXPECT_EQ(platform::JoinPath("", "photos.001"), "/photos.001");
}

TEST(PathTest, LastSeparatorAndFileName) {
    EXPECT_EQ(platform::LastSeparator("/a/b.c/d"), 6u);
    EXPECT_EQ(platform::LastSeparator("plain"), std::string::npos);
    EXPECT_EQ(platform::FileNameOf("/a/b.c/photos.vsk"), "photos.vsk");
    EXPECT_EQ(platform::FileNameOf("photos.vsk"), "photos.vsk");
    EXPECT_EQ(platform::FileNameOf("/dir/"), "");
}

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

TEST(PathTest, NamesThatMightBeOneFileDifferOnlyInCaseInOneFolder) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
    WriteBytes(dir / "photos.002", "piece");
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
