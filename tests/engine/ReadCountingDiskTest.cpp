// Pack and the verifying unpack on a disk that counts what is read from it
// (the tests' FUSE file system with its read log, its contents kept in the
// kernel's cache as a disk's are): each piece's bytes come from the disk
// once, the hashing reading them from the cache behind the writer, or beside
// the copy.
#include "engine/ChecksumFile.h"
#include "platform/Sha256.h"
#include "tests/engine/EngineTest.h"
#include "tests/platform/SlowMount.h"

#include <fstream>
#include <map>
#include <sstream>

using testing_support::PatternBytes;
using testing_support::SlowMount;

namespace {

struct Reads {
    std::uint64_t bytes = 0;
    std::uint64_t again = 0; // bytes read that had been read before
};

std::string DigestOf(const std::string& bytes) {
    platform::Sha256 hash;
    hash.Add(bytes.data(), bytes.size());
    return hash.HexDigest();
}

} // namespace

class ReadCountingDiskTest : public EngineTest {
protected:
    static constexpr std::uint32_t kPieceSize = 400000;

    void SetUp() override {
        if (!m_disk.Mounted()) {
            GTEST_SKIP() << m_disk.WhyNot();
        }
        m_source = PatternBytes(7 * kPieceSize + 12345, 3); // the last piece short
        testing_support::WriteBytes(m_disk.Backing() + "/data.bin", m_source);
        m_engine.m_bWriteChecksums = 1;
        m_engine.m_bWholeFileChecksum = 0;
        m_engine.m_bIncludeDescription = 0;
        m_engine.m_nBufferLimit = 64 * 1024; // several parts to each piece
    }

    // What the disk was asked to read since the log was last cleared, by its
    // names ("/data.bin"), each part once however often it came back.
    std::map<std::string, Reads> TakeReads() {
        std::map<std::string, Reads> reads;
        std::map<std::string, std::map<std::uint64_t, std::uint64_t>> seen; // offset, end
        std::ifstream log(m_log);
        std::string line;
        while (std::getline(log, line)) {
            std::istringstream fields(line);
            std::uint64_t offset = 0;
            std::uint64_t bytes = 0;
            std::string name;
            fields >> offset >> bytes >> name;
            Reads& file = reads[name];
            file.bytes += bytes;
            for (const auto& [start, end] : seen[name]) {
                const std::uint64_t from = std::max(start, offset);
                const std::uint64_t to = std::min(end, offset + bytes);
                file.again += to > from ? to - from : 0;
            }
            seen[name][offset] = std::max(seen[name][offset], offset + bytes);
        }
        std::ofstream(m_log, std::ios::trunc).close();
        return reads;
    }

    // Packs data.bin on the disk into pieces beside disk/photos.vsk.
    void PackOnTheDisk() {
        ASSERT_EQ(m_engine.BeginPack(m_disk / "data.bin", "data.bin", m_disk / "photos.vsk",
                                     "photos.vsk", kPieceSize),
                  EngineResult::Ok);
        EngineResult result;
        do {
            result = m_engine.PackNextPiece();
        } while (result == EngineResult::NextPiece);
        ASSERT_EQ(result, EngineResult::Finished);
        ASSERT_EQ(m_engine.WriteDescription(), EngineResult::Ok);
    }

    std::string m_log = At("reads.log");
    SlowMount m_disk{0, m_log};
    std::string m_source;
};

TEST_F(ReadCountingDiskTest, PackReadsTheSourceOnceAndNoPieceBack) {
    TakeReads();
    PackOnTheDisk();
    const auto reads = TakeReads();
    ASSERT_EQ(m_engine.m_nPieceCount, 8u);
    for (const auto& [name, file] : reads) {
        if (name == "/data.bin") {
            EXPECT_EQ(file.bytes, m_source.size()) << "the source is read whole, once";
            EXPECT_EQ(file.again, 0u);
        } else {
            // The pieces (under their temporary names or their own) are
            // hashed from the cache right behind the writer.
            EXPECT_EQ(file.bytes, 0u) << name << " was read back from the disk";
        }
    }
    EXPECT_EQ(reads.count("/data.bin"), 1u);
    // And the lines are the pieces' own, as they lie on the disk.
    const std::string lines = testing_support::ReadBytes(m_disk.Backing() + "/photos.vsk.sha256");
    for (std::uint32_t k = 0; k < m_engine.m_nPieceCount; ++k) {
        const std::string name = m_engine.m_pieces[k];
        const std::string piece = testing_support::ReadBytes(m_disk.Backing() + "/" + name);
        EXPECT_EQ(piece, m_source.substr(std::size_t{k} * kPieceSize, kPieceSize));
        EXPECT_NE(lines.find(DigestOf(piece) + "  " + name + "\n"), std::string::npos) << name;
    }
}

TEST_F(ReadCountingDiskTest, TheVerifyingUnpackReadsEachPieceOnceAndNotTheOutput) {
    // Written beside the disk's cache, so that every byte joined comes from the disk.
    ASSERT_EQ(m_engine.BeginPack(m_disk.Backing() + "/data.bin", "data.bin",
                                 m_disk.Backing() + "/photos.vsk", "photos.vsk", kPieceSize),
              EngineResult::Ok);
    EngineResult result;
    do {
        result = m_engine.PackNextPiece();
    } while (result == EngineResult::NextPiece);
    ASSERT_EQ(result, EngineResult::Finished);
    ASSERT_EQ(m_engine.WriteDescription(), EngineResult::Ok);
    const std::vector<std::string> pieces = m_engine.m_pieces;
    TakeReads();

    // The output on the disk too: it is not read back either.
    CArchiveEngine reader;
    reader.m_strDescriptionName = "photos.vsk";
    reader.m_nBufferLimit = 64 * 1024;
    ASSERT_EQ(reader.ReadDescription(m_disk / "photos.vsk"), EngineResult::Ok);
    result = reader.BeginUnpack(m_disk / "joined.bin");
    EXPECT_EQ(reader.m_bVerifying, 1);
    while (result == EngineResult::NextPiece) {
        result = reader.UnpackNextPiece();
    }
    ASSERT_EQ(result, EngineResult::Finished);
    const auto reads = TakeReads();
    EXPECT_EQ(testing_support::ReadBytes(m_disk.Backing() + "/joined.bin"), m_source);

    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const std::string name = "/" + pieces[k];
        const std::uint64_t length =
            std::min<std::uint64_t>(kPieceSize, m_source.size() - k * std::uint64_t{kPieceSize});
        ASSERT_EQ(reads.count(name), 1u) << name << " was never read from the disk";
        EXPECT_EQ(reads.at(name).bytes, length) << name << " is read whole, once";
        EXPECT_EQ(reads.at(name).again, 0u) << name;
    }
    for (const auto& [name, file] : reads) {
        EXPECT_EQ(name.find("joined"), std::string::npos) << "the output was read: " << name;
        EXPECT_EQ(name.find("data.bin"), std::string::npos) << name;
    }
}
