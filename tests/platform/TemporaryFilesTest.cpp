#include "platform/TemporaryFiles.h"

#include "platform/File.h"
#include "platform/Path.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::TempDir;

std::vector<std::string> Names(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(testing_support::PathOf(dir.Path()))) {
        names.push_back(testing_support::Utf8Of(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TemporaryFilesTest, TheLeftoversOfAKilledRunGoAndThoseOfALiveRunStay) {
    TempDir dir;
    // A live run's temporary, held by its writer.
    platform::File live;
    ASSERT_TRUE(live.Create(dir / "live.bin"));
    live.Write("abc", 3);
    const std::string held = platform::FileNameOf(live.GetTemporaryPath());
    // What a killed run left: a temporary nobody holds.
    testing_support::WriteBytes(dir / ".photos.001.vesk-partial-Ab3xYz", "half a piece");
    // Names that only look alike, and a folder of the form.
    testing_support::WriteBytes(dir / "photos.001.vesk-partial-Ab3xYz", "no dot");
    testing_support::WriteBytes(dir / ".photos.001.vesk-partial-Ab3x", "short");
    testing_support::WriteBytes(dir / ".photos.001.vesk-partial-Ab3xY!", "not of the form");
    std::filesystem::create_directory(testing_support::PathOf(dir / ".dir.vesk-partial-Ab3xYz"));
#ifndef _WIN32
    std::filesystem::create_symlink("live.bin",
                                    testing_support::PathOf(dir / ".link.vesk-partial-Ab3xYz"));
#endif

    EXPECT_EQ(platform::TemporaryFiles::RemoveLeftovers(dir.Path()),
              std::vector<std::string>{".photos.001.vesk-partial-Ab3xYz"});
    std::vector<std::string> left = {".dir.vesk-partial-Ab3xYz", ".photos.001.vesk-partial-Ab3x",
                                     ".photos.001.vesk-partial-Ab3xY!", held,
                                     "photos.001.vesk-partial-Ab3xYz"};
#ifndef _WIN32
    left.push_back(".link.vesk-partial-Ab3xYz");
#endif
    std::sort(left.begin(), left.end());
    EXPECT_EQ(Names(dir), left);

    // The live one is held until it has its name, then there is nothing to remove.
    ASSERT_TRUE(live.Commit(false, false));
    EXPECT_EQ(platform::TemporaryFiles::RemoveLeftovers(dir.Path()), std::vector<std::string>{});
    EXPECT_EQ(testing_support::ReadBytes(dir / "live.bin"), "abc");
}

} // namespace
