// Packing and unpacking while a mount of the system does not answer statfs
// (a dead network server, stood for by the tests' FUSE file system): each run
// takes at most a second longer than without it.
#include "tests/platform/SlowMount.h"
#include "engine/DiskPlace.h"
#include "platform/MountedVolumes.h"
#include "tests/engine/EngineTest.h"

#include <chrono>

using testing_support::PatternBytes;
using testing_support::SlowMount;

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

class SlowMountTest : public EngineTest {
protected:
    void SetUp() override {
        if (!m_slow.Mounted()) {
            GTEST_SKIP() << m_slow.WhyNot();
        }
    }

    // Packs data.bin into folder with the room looked at before each piece and
    // the disk noted and found again as at each disk question.
    void PackOnto(const std::string& folder) {
        m_source = PatternBytes(10000, 7);
        Write("data.bin", m_source);
        m_engine.m_bIncludeDescription = 0;
        m_engine.m_bPromptEachPiece = 1;
        m_engine.m_bCheckFreeSpace = 1;
        ASSERT_EQ(m_engine.BeginPack(At("data.bin"), "data.bin", folder + "/photos.vsk",
                                     "photos.vsk", 4096),
                  EngineResult::Ok);
        engine::DiskPlace place;
        EngineResult result;
        do {
            m_engine.m_strNextPackDir = folder;
            result = m_engine.PackNextPiece();
            place.Remember(m_engine.CurrentPackDir());
            EXPECT_EQ(place.Find().finding, engine::DiskPlace::Finding::Same);
        } while (result == EngineResult::NextPiece);
        ASSERT_EQ(result, EngineResult::Finished);
        m_engine.m_strNextPackDir = folder;
        ASSERT_EQ(m_engine.WriteDescription(), EngineResult::Ok);
    }

    // Joins the archive of folder into joined.bin; a missing piece is looked
    // for on the removable volumes first, then in elsewhere.
    std::string Join(const std::string& folder, const std::string& elsewhere) {
        CArchiveEngine reader;
        reader.m_strDescriptionName = "photos.vsk";
        EXPECT_EQ(reader.ReadDescription(folder + "/photos.vsk"), EngineResult::Ok);
        EngineResult result = reader.BeginUnpack(At("joined.bin"));
        while (result == EngineResult::NextPiece || result == EngineResult::OpenFailed) {
            if (result == EngineResult::OpenFailed) {
                EXPECT_EQ(reader.FindPieceOnRemovableVolumes(), "");
                reader.m_strNextPieceDir = elsewhere;
            }
            result = reader.UnpackNextPiece();
        }
        EXPECT_EQ(result, EngineResult::Finished);
        return Read("joined.bin");
    }

    SlowMount m_slow; // its statfs sleeps 20 seconds
    std::string m_source;
};

TEST_F(SlowMountTest, PackAndUnpackElsewhereDoNotWaitForIt) {
    const auto start = std::chrono::steady_clock::now();
    MakeFolder("out");
    PackOnto(At("out"));
    // A missing piece makes the engine look through the removable volumes.
    MakeFolder("moved");
    std::filesystem::rename(testing_support::PathOf(At("out/photos.002")),
                            testing_support::PathOf(At("moved/photos.002")));
    EXPECT_EQ(Join(At("out"), At("moved")), m_source);
    EXPECT_LT(SecondsSince(start), 1.0);
}

TEST_F(SlowMountTest, PackAndUnpackOnItWaitForItOnceAndNoLonger) {
    const auto start = std::chrono::steady_clock::now();
    PackOnto(m_slow.Path());
    EXPECT_EQ(testing_support::ReadBytes(m_slow / "photos.001"), m_source.substr(0, 4096));
    EXPECT_EQ(Join(m_slow.Path(), m_slow.Path()), m_source);
    // The room could not be known: looked for once, under a second, and not again.
    EXPECT_LT(SecondsSince(start), 2.0);
}
