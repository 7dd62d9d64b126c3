// The copy counter a progress display reads from another thread: it moves
// within a piece, chunk by chunk, on every road the bytes take (through the
// kernel, through the buffer with the pieces hashed on the pool, through the
// hashing threads of the whole-file line, and joining), and a reading never
// names bytes outside its piece.
#include "EngineTest.h"

#include "platform/File.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using engine::CopyCounter;

// Takes a reading of counter every few microseconds on a thread of its own,
// keeping each that differs from the one before.
class CounterWatch {
public:
    explicit CounterWatch(const CopyCounter& counter)
        : m_thread([this, &counter] {
              while (!m_done) {
                  const CopyCounter::Reading now = counter.Read();
                  if (m_readings.empty() || !Same(now, m_readings.back())) {
                      m_readings.push_back(now);
                  }
                  std::this_thread::sleep_for(std::chrono::microseconds(20));
              }
          }) {}
    // Stops watching; the readings in order.
    const std::vector<CopyCounter::Reading>& Stop() {
        m_done = true;
        m_thread.join();
        return m_readings;
    }

private:
    static bool Same(const CopyCounter::Reading& a, const CopyCounter::Reading& b) {
        return a.bytes == b.bytes && a.piece == b.piece && a.pieceLength == b.pieceLength &&
               a.pieces == b.pieces;
    }
    std::atomic<bool> m_done{false};
    std::vector<CopyCounter::Reading> m_readings;
    std::thread m_thread;
};

class CopyCounterTest : public EngineTest {
protected:
    static constexpr std::size_t kPiece = 8192;
    // Microseconds a transfer takes: long enough for the watch to run between
    // two of them on a busy machine.
    static constexpr unsigned kSlowTransfer = 10000;
    static constexpr std::size_t kLength = 3 * kPiece - 100;

    void SetUp() override {
        m_original = testing_support::PatternBytes(kLength);
        Write("photos.bin", m_original);
        m_engine.m_nBufferLimit = 512;
        m_engine.m_bIncludeDescription = 0;
    }
    void TearDown() override {
        platform::File::SetDelayPerTransfer(0);
        EngineTest::TearDown();
    }

    // What a watcher saw of a run, checked the same way for every road: the
    // bytes only grow, stay inside the piece the reading names, stop inside
    // each piece at least once, and end at the whole file.
    void ExpectMovedWithinEachPiece(const std::vector<CopyCounter::Reading>& readings,
                                    std::uint32_t pieces) {
        ASSERT_FALSE(readings.empty());
        std::vector<int> insidePiece(pieces, 0);
        std::uint64_t before = 0;
        for (const CopyCounter::Reading& r : readings) {
            if (r.pieces == 0) {
                continue; // a fresh engine, before the run began
            }
            EXPECT_EQ(r.pieces, pieces);
            EXPECT_GE(r.bytes, before);
            before = r.bytes;
            EXPECT_GE(r.bytes, r.pieceStart);
            EXPECT_LE(r.bytes, r.pieceStart + r.pieceLength);
            if (r.bytes > r.pieceStart && r.bytes < r.pieceStart + r.pieceLength &&
                r.piece < pieces) {
                ++insidePiece[r.piece];
            }
        }
        for (std::uint32_t k = 0; k < pieces; ++k) {
            EXPECT_GT(insidePiece[k], 0) << "piece " << k + 1 << " was seen only whole";
        }
        const CopyCounter::Reading& last = readings.back();
        EXPECT_EQ(last.bytes, kLength);
        EXPECT_EQ(last.PiecesDone(), pieces);
        EXPECT_DOUBLE_EQ(last.Fraction(), 1.0);
    }

    std::string m_original;
};

TEST_F(CopyCounterTest, PackingMovesTheCounterWithinEachPieceOnEveryRoad) {
    struct Road {
        const char* name;
        int checksums;
        int wholeFile;
    };
    for (const Road road :
         {Road{"kernel copy, no checksums", 0, 0}, Road{"buffer, pieces hashed on the pool", 1, 0},
          Road{"hashing threads of the whole-file line", 1, 1}}) {
        SCOPED_TRACE(road.name);
        for (const char* name :
             {"photos.vsk", "photos.vsk.sha256", "photos.001", "photos.002", "photos.003"}) {
            std::filesystem::remove(testing_support::PathOf(At(name)));
        }
        m_engine.m_bWriteChecksums = road.checksums;
        m_engine.m_bWholeFileChecksum = road.wholeFile;
        ASSERT_EQ(BeginPackInto("photos.bin", kPiece), EngineResult::Ok);
        const CopyCounter::Reading start = m_engine.m_copyCounter.Read();
        EXPECT_EQ(start.bytes, 0u);
        EXPECT_EQ(start.totalBytes, kLength);
        EXPECT_EQ(start.pieces, 3u);

        platform::File::SetDelayPerTransfer(kSlowTransfer);
        CounterWatch watch(m_engine.m_copyCounter);
        const std::vector<EngineResult> results = PackRest();
        const auto& readings = watch.Stop();
        platform::File::SetDelayPerTransfer(0);

        EXPECT_EQ(results, NextPiecesThenFinished(3));
        ExpectMovedWithinEachPiece(readings, 3);
        ASSERT_EQ(m_engine.WriteDescription(), EngineResult::Ok);
        EXPECT_EQ(Read("photos.001") + Read("photos.002") + Read("photos.003"), m_original);
    }
}

TEST_F(CopyCounterTest, UnpackingMovesTheCounterWithinEachPieceAndEstimatesTheRest) {
    for (const int checksums : {0, 1}) {
        SCOPED_TRACE(checksums ? "checked against the checksum file" : "no checksum file");
        std::filesystem::remove(testing_support::PathOf(At("joined.bin")));
        {
            CArchiveEngine packer;
            packer.m_bIncludeDescription = 0;
            packer.m_bReplaceExisting = 1;
            packer.m_bWriteChecksums = checksums;
            ASSERT_EQ(packer.BeginPack(At("photos.bin"), "photos.bin", At("photos.vsk"),
                                       "photos.vsk", kPiece),
                      EngineResult::Ok);
            while (packer.PackNextPiece() == EngineResult::NextPiece) {
            }
            ASSERT_EQ(packer.WriteDescription(), EngineResult::Ok);
        }
        CArchiveEngine unpacker;
        unpacker.m_nBufferLimit = 512;
        unpacker.m_strDescriptionName = At("photos.vsk"); // the document passes a path
        ASSERT_EQ(unpacker.ReadDescription(At("photos.vsk")), EngineResult::Ok);

        platform::File::SetDelayPerTransfer(kSlowTransfer);
        CounterWatch watch(unpacker.m_copyCounter);
        std::vector<EngineResult> results{unpacker.BeginUnpack(At("joined.bin"))};
        while (results.back() == EngineResult::NextPiece && results.size() < 10) {
            results.push_back(unpacker.UnpackNextPiece());
        }
        const auto& readings = watch.Stop();
        platform::File::SetDelayPerTransfer(0);

        EXPECT_EQ(results, NextPiecesThenFinished(3));
        EXPECT_EQ(unpacker.m_bVerifying, checksums);
        ExpectMovedWithinEachPiece(readings, 3);
        EXPECT_EQ(Read("joined.bin"), m_original);
        // The length is known only at the end: within the first two pieces
        // the rest is taken at their length, within the last it is exact.
        for (const CopyCounter::Reading& r : readings) {
            EXPECT_EQ(r.totalBytes, 0u);
            if (r.pieceLength > 0) {
                EXPECT_EQ(r.EstimatedTotal(), r.piece < 2 ? 3 * kPiece : kLength)
                    << "piece " << r.piece + 1;
            }
        }
    }
}

TEST(CopyCounterReading, PiecesFractionAndTotalFollowFromTheReading) {
    struct Case {
        const char* what;
        CopyCounter::Reading reading;
        std::uint32_t piecesDone;
        double fraction;
        std::uint64_t estimated;
    };
    const Case cases[] = {
        {"nothing begun", {0, 0, 4, 0, 0, 0}, 0, 0.0, 0},
        {"packing, total known", {300, 1000, 4, 1, 250, 250}, 1, 0.3, 1000},
        {"packing, a piece just whole", {500, 1000, 4, 1, 250, 250}, 2, 0.5, 1000},
        {"unpacking, half of the second of four", {150, 0, 4, 1, 100, 100}, 1, 0.375, 400},
        {"unpacking, the last piece shorter", {330, 0, 4, 3, 300, 40}, 3, 0.9375, 340},
        {"unpacking, all joined", {340, 0, 4, 3, 300, 40}, 4, 1.0, 340},
        {"packing, more bytes than the total", {1200, 1000, 4, 3, 750, 450}, 4, 1.0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.reading.PiecesDone(), c.piecesDone);
        EXPECT_DOUBLE_EQ(c.reading.Fraction(), c.fraction);
        EXPECT_EQ(c.reading.EstimatedTotal(), c.estimated);
    }
}

} // namespace
