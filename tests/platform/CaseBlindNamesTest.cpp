// Names that differ only in case: found where file names have case, and the
// ones that would become one name on a FAT disk.
#include "platform/CaseBlindNames.h"

#include "platform/Path.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <string>
#include <vector>

namespace {

using testing_support::TempDir;
using testing_support::WriteBytes;

#ifndef _WIN32

TEST(CaseBlindNamesTest, PathIgnoringCaseTakesTheExactNameFirstThenAnotherCase) {
    TempDir dir;
    WriteBytes(dir / "PHOTOS.001", "upper");
    WriteBytes(dir / "Photos.001", "mixed");
    WriteBytes(dir / "photos.002", "exact");
    WriteBytes(dir / "PHOTOS.002", "not this");
    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {"photos.002", dir / "photos.002"}, // the exact name, though another case is there
        {"photos.001", dir / "PHOTOS.001"}, // the first in byte order of those in another case
        {"photos.003", dir / "photos.003"}, // nothing: the name asked for
        {"photos.00", dir / "photos.00"},   // a name that is only a part of one there
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::PathIgnoringCase(dir.Path(), c.name), c.expected) << c.name;
    }
    // A name given another case after a look-up is found by the next one.
    std::filesystem::rename(testing_support::PathOf(dir / "PHOTOS.001"),
                            testing_support::PathOf(dir / "PHOTOS.003"));
    EXPECT_EQ(platform::PathIgnoringCase(dir.Path(), "photos.003"), dir / "PHOTOS.003");
    EXPECT_EQ(platform::PathIgnoringCase(dir.Path(), "photos.001"), dir / "Photos.001");
    // So in a folder unchanged for a long time, whose listing is kept.
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(testing_support::PathOf(dir.Path()), hourAgo);
    EXPECT_EQ(platform::PathIgnoringCase(dir.Path(), "photos.003"), dir / "PHOTOS.003");
    std::filesystem::rename(testing_support::PathOf(dir / "PHOTOS.003"),
                            testing_support::PathOf(dir / "PHOTOS.004"));
    EXPECT_EQ(platform::PathIgnoringCase(dir.Path(), "photos.003"), dir / "photos.003");
    EXPECT_EQ(platform::PathIgnoringCase(dir.Path(), "photos.004"), dir / "PHOTOS.004");
    // A folder that cannot be read gives the name asked for.
    EXPECT_EQ(platform::PathIgnoringCase(dir / "none", "a.001"),
              platform::JoinPath(dir / "none", "a.001"));
}

TEST(CaseBlindNamesTest, NamesDifferingOnlyInCaseListsTheOthersInByteOrder) {
    TempDir dir;
    for (const char* name : {"photos.001", "PHOTOS.001", "Photos.vsk", "photos.0010", "other"}) {
        WriteBytes(dir / name, "x");
    }
    EXPECT_EQ(platform::NamesDifferingOnlyInCase(
                  dir.Path(), {"photos.001", "photos.002", "photos.vsk", "photos.vsk.sha256"}),
              (std::vector<std::string>{"PHOTOS.001", "Photos.vsk"}));
    EXPECT_EQ(platform::NamesDifferingOnlyInCase(dir.Path(), {"other", "photos.0010"}),
              std::vector<std::string>{});
    EXPECT_EQ(platform::NamesDifferingOnlyInCase(dir / "none", {"a"}), std::vector<std::string>{});
}

#else

TEST(CaseBlindNamesTest, WindowsFindsEveryCaseItself) {
    TempDir dir;
    WriteBytes(dir / "PHOTOS.001", "upper");
    EXPECT_EQ(platform::PathIgnoringCase(dir.Path(), "photos.001"),
              platform::JoinPath(dir.Path(), "photos.001"));
    EXPECT_TRUE(platform::NamesDifferingOnlyInCase(dir.Path(), {"photos.001"}).empty());
}

#endif

} // namespace
