// Pieces hashed on the pool: from their files right behind the writer (or
// ahead of the copy when joining), several at once, within the memory limit.
#include "engine/ChecksumFile.h"
#include "engine/PieceHashPool.h"
#include "platform/FileError.h"
#include "platform/Sha256.h"
#include "tests/engine/AllocationRecorder.h"
#include "tests/engine/EngineTest.h"

#include <algorithm>
#include <atomic>
#include <thread>

using testing_support::PatternBytes;

namespace {

std::string DigestOf(const std::string& bytes) {
    platform::Sha256 hash;
    hash.Add(bytes.data(), bytes.size());
    return hash.HexDigest();
}

} // namespace

class PooledHashingTest : public EngineTest {
protected:
    ~PooledHashingTest() override { platform::File::SetDelayPerTransfer(0); }

    // Packs data.bin into pieces of pieceSize beside photos.vsk, with piece lines only.
    EngineResult Pack(std::uint32_t pieceSize) {
        m_engine.m_bWriteChecksums = 1;
        m_engine.m_bWholeFileChecksum = 0;
        m_engine.m_bIncludeDescription = 0;
        m_engine.m_bReplaceExisting = 1;
        EngineResult result = m_engine.BeginPack(At("data.bin"), "data.bin", At("photos.vsk"),
                                                 "photos.vsk", pieceSize);
        while (result == EngineResult::Ok || result == EngineResult::NextPiece) {
            result = m_engine.PackNextPiece();
        }
        if (result == EngineResult::Finished) {
            result = m_engine.WriteDescription();
        }
        return result;
    }

    // The lines of the checksum file, by piece name.
    std::map<std::string, std::string> Lines() {
        std::map<std::string, std::string> lines;
        const std::string text = Read("photos.vsk.sha256");
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            lines[line.substr(66)] = line.substr(0, 64);
            at = end + 1;
        }
        return lines;
    }
};

// Pieces written part by part, interleaved, each hashed only as far as its
// writer says: every digest is of the file's bytes, whatever the number of
// threads; a file shorter than it was said to be is a read error naming it.
TEST_F(PooledHashingTest, EachPieceIsHashedFromItsFileBehindItsWriter) {
    for (std::size_t threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(threads);
        engine::PieceHashPool pool(threads);
        ASSERT_EQ(pool.Threads(), threads);
        constexpr std::size_t kPieces = 6;
        constexpr std::size_t kPart = 300 * 1024; // more than a thread reads at once
        std::vector<std::string> bytes;
        std::vector<platform::File> files(kPieces);
        std::vector<std::shared_ptr<engine::PieceHashPool::Piece>> pieces;
        for (std::size_t k = 0; k < kPieces; ++k) {
            bytes.push_back(PatternBytes(kPart * (k + 2) + k, static_cast<unsigned>(k + 1)));
            ASSERT_TRUE(files[k].Create(At("piece" + std::to_string(k))));
            auto reader = std::make_unique<platform::File>();
            ASSERT_TRUE(reader->OpenWritten(files[k]));
            pieces.push_back(pool.Start(std::move(reader)));
        }
        std::vector<std::size_t> written(kPieces, 0);
        for (bool more = true; more;) {
            more = false;
            for (std::size_t k = 0; k < kPieces; ++k) {
                const std::size_t n = std::min(kPart, bytes[k].size() - written[k]);
                if (n == 0) {
                    continue;
                }
                files[k].Write(bytes[k].data() + written[k], n);
                written[k] += n;
                pool.Advance(*pieces[k], written[k]);
                more = true;
            }
        }
        for (std::size_t k = 0; k + 1 < kPieces; ++k) {
            pool.Finish(*pieces[k], written[k]);
        }
        // The last one said to be longer than it is.
        pool.Finish(*pieces.back(), written.back() + 10);
        for (std::size_t k = 0; k + 1 < kPieces; ++k) {
            EXPECT_EQ(pool.Digest(*pieces[k]), DigestOf(bytes[k])) << k;
        }
        try {
            pool.Digest(*pieces.back());
            ADD_FAILURE() << "a short file gave a digest";
        } catch (const platform::FileError& error) {
            EXPECT_EQ(error.Path(), At("piece5"));
        }
        for (platform::File& file : files) {
            EXPECT_TRUE(file.Commit(true, false));
        }
    }
}

// A piece never finished is dropped without blocking the others or the pool's end.
TEST_F(PooledHashingTest, AnAbandonedPieceHoldsNothingUp) {
    engine::PieceHashPool pool(1);
    platform::File dropped;
    platform::File kept;
    ASSERT_TRUE(dropped.Create(At("dropped")));
    ASSERT_TRUE(kept.Create(At("kept")));
    auto reader = std::make_unique<platform::File>();
    ASSERT_TRUE(reader->OpenWritten(dropped));
    auto first = pool.Start(std::move(reader));
    dropped.Write("abc", 3);
    pool.Advance(*first, 3);
    reader = std::make_unique<platform::File>();
    ASSERT_TRUE(reader->OpenWritten(kept));
    auto second = pool.Start(std::move(reader)); // waits behind the first on the one thread
    kept.Write("xyz", 3);
    pool.Finish(*second, 3);
    pool.Abandon(*first);
    EXPECT_EQ(pool.Digest(*second), DigestOf("xyz"));
    dropped.Close();
    EXPECT_TRUE(kept.Commit(true, false));
    // One started and never finished nor abandoned: the pool still ends.
    engine::PieceHashPool ending(2);
    platform::File open;
    ASSERT_TRUE(open.Create(At("open")));
    reader = std::make_unique<platform::File>();
    ASSERT_TRUE(reader->OpenWritten(open));
    ending.Start(std::move(reader));
}

// The source rewritten over and over while it is packed: each piece line is
// the hash of what that piece holds, never of bytes that were not written.
TEST_F(PooledHashingTest, ASourceChangedUnderThePackGivesLinesOfThePiecesBytes) {
    constexpr std::size_t kLength = 64 * 1024;
    Write("data.bin", PatternBytes(kLength, 1));
    platform::File::SetDelayPerTransfer(300);
    std::atomic<bool> packing{true};
    std::thread changer([&] {
        for (unsigned round = 2; packing; ++round) {
            // Rewritten in place, its length kept, so the pack does not stop.
            FILE* out = std::fopen(At("data.bin").c_str(), "r+b");
            if (out != nullptr) {
                const std::string bytes = PatternBytes(kLength, round);
                std::fwrite(bytes.data(), 1, bytes.size(), out);
                std::fclose(out);
            }
        }
    });
    const EngineResult packed = Pack(4096);
    packing = false;
    changer.join();
    platform::File::SetDelayPerTransfer(0);
    ASSERT_EQ(packed, EngineResult::Ok);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 16u);
    for (const auto& [name, digest] : lines) {
        EXPECT_EQ(digest, DigestOf(Read(name))) << name;
    }
}

// A piece damaged after the join hashed it ahead is hashed again and caught:
// nothing of it stays in the output.
TEST_F(PooledHashingTest, APieceDamagedAfterItWasHashedAheadIsCaught) {
    const std::string source = PatternBytes(6000, 3);
    Write("data.bin", source);
    ASSERT_EQ(Pack(1000), EngineResult::Ok);
    CArchiveEngine reader;
    reader.m_strDescriptionName = "photos.vsk";
    ASSERT_EQ(reader.ReadDescription(At("photos.vsk")), EngineResult::Ok);
    // Pieces 1 and 2 joined, the next ones hashed ahead meanwhile.
    ASSERT_EQ(reader.BeginUnpack(At("joined")), EngineResult::NextPiece);
    ASSERT_EQ(reader.UnpackNextPiece(), EngineResult::NextPiece);
    std::string piece = Read("photos.004");
    piece[10] ^= 0x20;
    Write("photos.004", piece); // the same length
    ASSERT_EQ(reader.UnpackNextPiece(), EngineResult::NextPiece);
    EXPECT_EQ(reader.UnpackNextPiece(), EngineResult::PieceDamaged);
    EXPECT_EQ(reader.m_strFailurePath, At("photos.004"));
    EXPECT_EQ(reader.m_nBytesJoined, 3000u);
    piece[10] ^= 0x20;
    Write("photos.004", piece); // put right: taken now
    EngineResult result;
    while ((result = reader.UnpackNextPiece()) == EngineResult::NextPiece) {
    }
    EXPECT_EQ(result, EngineResult::Finished);
    EXPECT_EQ(Read("joined"), source);
}

// Pack and the verifying unpack take, besides the transfer buffer, one read
// buffer for each hashing thread, all within the limit + 8 MiB.
TEST_F(PooledHashingTest, HashingStaysWithinTheMemoryLimitAndEightMiB) {
    const std::string source = PatternBytes(5 * 1024 * 1024 + 17, 4);
    Write("data.bin", source);
    AllocationRecorder allocations;
    m_engine.m_nBufferLimit = 1024 * 1024;
    ASSERT_EQ(Pack(1024 * 1024), EngineResult::Ok);
    CArchiveEngine reader;
    reader.m_nBufferLimit = 1024 * 1024;
    reader.m_strDescriptionName = "photos.vsk";
    ASSERT_EQ(reader.ReadDescription(At("photos.vsk")), EngineResult::Ok);
    EngineResult result = reader.BeginUnpack(At("joined"));
    while (result == EngineResult::Ok || result == EngineResult::NextPiece) {
        result = reader.UnpackNextPiece();
    }
    ASSERT_EQ(result, EngineResult::Finished);
    EXPECT_EQ(Read("joined"), source);
    const auto& sizes = allocations.Sizes();
    const std::size_t pool = static_cast<std::size_t>(
        std::count(sizes.begin(), sizes.end(), engine::PieceHashPool::kReadBytes));
    EXPECT_GE(pool, 2u); // the pack's pool and the join's
    EXPECT_LE(pool, 2 * engine::PieceHashPool::kMostThreads);
    // Each run holds its pool and one transfer buffer at a time.
    const std::size_t largest = *std::max_element(sizes.begin(), sizes.end());
    EXPECT_LE(largest, m_engine.m_nBufferLimit + 1);
    EXPECT_LE(pool / 2 * engine::PieceHashPool::kReadBytes + largest,
              m_engine.m_nBufferLimit + 8u * 1024 * 1024);
}
