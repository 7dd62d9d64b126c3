// Where the next file goes after a disk question: a disk just mounted is
// proposed, the same disk in the same folder goes on, anything else is asked.
// The mount table is a file of the test's own; its mount points are folders
// in a temporary directory, those below media/ counting as removable.
#include "engine/DiskPlace.h"
#include "platform/MountedVolumes.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

using engine::DiskPlace;
using Finding = DiskPlace::Finding;
using Why = DiskPlace::Why;

namespace {

const char* Name(Finding finding) {
    switch (finding) {
    case Finding::Same:
        return "Same";
    case Finding::Propose:
        return "Propose";
    case Finding::Ask:
        return "Ask";
    }
    return "?";
}

const char* Name(Why why) {
    switch (why) {
    case Why::None:
        return "None";
    case Why::Gone:
        return "Gone";
    case Why::NotAFolder:
        return "NotAFolder";
    case Why::AnotherDisk:
        return "AnotherDisk";
    }
    return "?";
}

class DiskPlaceTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "Windows lists its drives itself; there is no mount table to make up";
#endif
        m_base = std::filesystem::canonical(m_dir.Path()).string();
        platform::MountedVolumes::Sources sources;
        sources.mountInfo = At("mountinfo");
        sources.sysDevBlock = At("no-sysfs");
        sources.byLabel = At("no-labels");
        sources.removablePlaces = {At("media/")};
        m_previous = platform::MountedVolumes::SetSources(sources);
        Mount({});
    }
    void TearDown() override {
        platform::MountedVolumes::SetSources(m_previous);
    }

public: // the cases below change disks through these
    std::string At(const std::string& name) const {
        return m_base + "/" + name;
    }
    void MakeFolder(const std::string& name) const {
        std::filesystem::create_directories(At(name));
    }

    // The mount table: mount point (below the temporary directory) -> device id.
    // The root file system is always there.
    void Mount(const std::map<std::string, std::string>& volumes) const {
        std::string table = "1 0 8:1 / " + m_base + " rw - ext4 /dev/sda1 rw\n";
        int number = 2;
        for (const auto& [point, id] : volumes) {
            MakeFolder(point);
            table += std::to_string(number++) + " 1 " + id + " / " + At(point) +
                     " rw - vfat /dev/sd" + id + " rw\n";
        }
        std::ofstream(At("mountinfo"), std::ios::trunc) << table;
    }

private:
    testing_support::TempDir m_dir;
    std::string m_base;
    platform::MountedVolumes::Sources m_previous;
};

// One change of disks each: the volumes mounted and the folders there before
// the question, what the user did meanwhile, and what Find() makes of it.
struct Case {
    const char* what;
    std::map<std::string, std::string> before; // mount point -> device id
    std::vector<std::string> folders;          // made before the question
    const char* remembered;                    // the folder the last piece went to
    std::function<void(DiskPlaceTest&)> meanwhile;
    Finding finding;
    const char* folder; // "" when none is given
    Why why;
};

} // namespace

TEST_F(DiskPlaceTest, FindsWhereTheNextDiskIsAfterTheQuestion) {
    using M = std::map<std::string, std::string>;
    const std::vector<Case> cases = {
        {"a stick with the same folder, plugged in beside the first",
         M{{"media/STICK1", "8:17"}},
         {"media/STICK1/photos"},
         "media/STICK1/photos",
         [](DiskPlaceTest& t) {
             t.Mount({{"media/STICK1", "8:17"}, {"media/STICK2", "8:33"}});
             t.MakeFolder("media/STICK2/photos");
         },
         Finding::Propose,
         "media/STICK2/photos",
         Why::None},
        {"a stick without the folder: its root",
         M{{"media/STICK1", "8:17"}},
         {"media/STICK1/photos"},
         "media/STICK1/photos",
         [](DiskPlaceTest& t) {
             t.Mount({{"media/STICK2", "8:33"}});
         },
         Finding::Propose,
         "media/STICK2",
         Why::None},
        {"a stick with a file where the folder would be: its root",
         M{{"media/STICK1", "8:17"}},
         {"media/STICK1/photos"},
         "media/STICK1/photos",
         [](DiskPlaceTest& t) {
             t.Mount({{"media/STICK2", "8:33"}});
             std::ofstream(t.At("media/STICK2/photos")) << "a file";
         },
         Finding::Propose,
         "media/STICK2",
         Why::None},
        {"a stick at the very mount point the last one had",
         M{{"media/STICK", "8:17"}},
         {"media/STICK/photos"},
         "media/STICK/photos",
         [](DiskPlaceTest& t) {
             t.Mount({{"media/STICK", "8:33"}});
         },
         Finding::Propose,
         "media/STICK/photos",
         Why::None},
        {"two sticks at once: none is proposed, the same disk goes on",
         M{{"media/STICK1", "8:17"}},
         {"media/STICK1/photos"},
         "media/STICK1/photos",
         [](DiskPlaceTest& t) {
             t.Mount(
                 {{"media/STICK1", "8:17"}, {"media/STICK2", "8:33"}, {"media/STICK3", "8:49"}});
         },
         Finding::Same,
         "media/STICK1/photos",
         Why::None},
        {"a fixed disk mounted: not proposed",
         M{{"media/STICK1", "8:17"}},
         {"media/STICK1/photos"},
         "media/STICK1/photos",
         [](DiskPlaceTest& t) {
             t.Mount({{"media/STICK1", "8:17"}, {"data", "8:33"}});
         },
         Finding::Same,
         "media/STICK1/photos",
         Why::None},
        {"nothing changed",
         M{{"media/STICK1", "8:17"}},
         {"media/STICK1/photos"},
         "media/STICK1/photos",
         [](DiskPlaceTest&) {},
         Finding::Same,
         "media/STICK1/photos",
         Why::None},
        {"a folder on the fixed disk",
         M{},
         {"pieces"},
         "pieces",
         [](DiskPlaceTest&) {},
         Finding::Same,
         "pieces",
         Why::None},
        {"the stick taken out and its folder gone",
         M{{"media/STICK1", "8:17"}},
         {"media/STICK1/photos"},
         "media/STICK1/photos",
         [](DiskPlaceTest& t) {
             t.Mount({});
             std::filesystem::remove_all(t.At("media/STICK1"));
         },
         Finding::Ask,
         "",
         Why::Gone},
        {"the stick taken out, the empty mount point left",
         M{{"media/STICK1", "8:17"}},
         {"media/STICK1"},
         "media/STICK1",
         [](DiskPlaceTest& t) { t.Mount({}); },
         Finding::Ask,
         "",
         Why::AnotherDisk},
        {"another disk at a fixed mount point, the folder on it too",
         M{{"floppy", "2:0"}},
         {"floppy/photos"},
         "floppy/photos",
         [](DiskPlaceTest& t) {
             t.Mount({{"floppy", "2:1"}});
         },
         Finding::Ask,
         "",
         Why::AnotherDisk},
        {"a file where the folder was",
         M{},
         {"pieces"},
         "pieces",
         [](DiskPlaceTest& t) {
             std::filesystem::remove(t.At("pieces"));
             std::ofstream(t.At("pieces")) << "a file";
         },
         Finding::Ask,
         "",
         Why::NotAFolder},
        {"a link to nowhere where the folder was",
         M{},
         {"pieces"},
         "pieces",
         [](DiskPlaceTest& t) {
             std::filesystem::remove(t.At("pieces"));
             std::filesystem::create_symlink(t.At("nowhere"), t.At("pieces"));
         },
         Finding::Ask,
         "",
         Why::NotAFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(At("media"));
        std::filesystem::remove_all(At("floppy"));
        std::filesystem::remove_all(At("data"));
        std::filesystem::remove_all(At("pieces"));
        Mount(c.before);
        for (const std::string& folder : c.folders) {
            MakeFolder(folder);
        }
        DiskPlace place;
        place.Remember(At(c.remembered));
        c.meanwhile(*this);

        const DiskPlace::Found found = place.Find();
        EXPECT_STREQ(Name(found.finding), Name(c.finding));
        EXPECT_EQ(found.folder, std::string(c.folder).empty() ? "" : At(c.folder));
        EXPECT_STREQ(Name(found.why), Name(c.why));
        EXPECT_EQ(place.Folder(), At(c.remembered));
        if (c.finding == Finding::Propose) {
            // The volume the proposal lies on, as a front end names it.
            EXPECT_EQ(found.folder.rfind(found.volume.mountPoint, 0), 0u);
            EXPECT_TRUE(found.volume.removable);
        }
    }
}

// Disk 1 is known by its piece long before the description's question: a stick
// mounted in between was there when the user was asked, and is not proposed.
TEST_F(DiskPlaceTest, DiskOneIsRememberedEarlyAndWatchedFromItsQuestion) {
    Mount({{"media/STICK1", "8:17"}});
    MakeFolder("media/STICK1/photos");
    DiskPlace disk1;
    disk1.RememberPlace(At("media/STICK1/photos"));

    Mount({{"media/STICK1", "8:17"}, {"media/STICK2", "8:33"}}); // disk 2, mid-run
    DiskPlace place = disk1;
    place.WatchFromNow();
    DiskPlace::Found found = place.Find();
    EXPECT_STREQ(Name(found.finding), "Same");
    EXPECT_EQ(found.folder, At("media/STICK1/photos"));

    // Put back after the question, under another mount point: proposed there.
    Mount({{"media/STICK2", "8:33"}, {"media/STICK1-1", "8:17"}});
    MakeFolder("media/STICK1-1/photos");
    found = place.Find();
    EXPECT_STREQ(Name(found.finding), "Propose");
    EXPECT_EQ(found.folder, At("media/STICK1-1/photos"));
    EXPECT_EQ(found.volume.DisplayName(), "STICK1-1");

    // Asked again later: the watch starts over, so that stick is no news.
    place.WatchFromNow();
    found = place.Find();
    EXPECT_STREQ(Name(found.finding), "Ask");
    EXPECT_STREQ(Name(found.why), "AnotherDisk"); // the old mount point's folder is left
}

// Without a watch (no question was asked) nothing counts as appeared.
TEST_F(DiskPlaceTest, WithoutAWatchOnlyTheFolderItselfCounts) {
    MakeFolder("pieces");
    DiskPlace place;
    place.RememberPlace(At("pieces"));
    Mount({{"media/STICK2", "8:33"}});
    const DiskPlace::Found found = place.Find();
    EXPECT_STREQ(Name(found.finding), "Same");
    EXPECT_EQ(found.folder, At("pieces"));
}

// The window keeps one place for every question of a run: what it noted for
// the last disk does not carry over to the next.
TEST_F(DiskPlaceTest, APlaceRememberedAgainForgetsTheFolderBelowTheLastDisk) {
    Mount({{"media/STICK1", "8:17"}});
    MakeFolder("media/STICK1/photos");
    DiskPlace place;
    place.Remember(At("media/STICK1/photos"));
    Mount({{"media/STICK1", "8:17"}, {"media/STICK2", "8:33"}});
    ASSERT_EQ(place.Find().folder, At("media/STICK2")); // the user chose its root

    place.Remember(At("media/STICK2"));
    Mount({{"media/STICK1", "8:17"}, {"media/STICK2", "8:33"}, {"media/STICK3", "8:49"}});
    MakeFolder("media/STICK3/photos");
    const DiskPlace::Found found = place.Find();
    EXPECT_STREQ(Name(found.finding), "Propose");
    EXPECT_EQ(found.folder, At("media/STICK3"));
}

// On the system's own disks, without a question asked: the folder itself
// goes on while it is there, and a folder gone or a file in its place is asked about.
TEST(DiskPlaceOnTheSystemTest, TheRememberedFolderGoesOnUntilItIsGoneOrNoFolder) {
    testing_support::TempDir dir;
    const std::string folder = dir / "pieces";
    std::filesystem::create_directory(folder);
    DiskPlace place;
    place.RememberPlace(folder);
    DiskPlace::Found found = place.Find();
    EXPECT_STREQ(Name(found.finding), "Same");
    EXPECT_EQ(found.folder, folder);

    std::filesystem::remove(folder);
    found = place.Find();
    EXPECT_STREQ(Name(found.finding), "Ask");
    EXPECT_STREQ(Name(found.why), "Gone");

    testing_support::WriteBytes(folder, "a file where the folder was");
    found = place.Find();
    EXPECT_STREQ(Name(found.finding), "Ask");
    EXPECT_STREQ(Name(found.why), "NotAFolder");
}
