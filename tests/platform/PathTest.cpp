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
