// The checksum file beside a description: written as sha256sum writes it,
// the room it takes on the first disk, and pieces checked against it.
#include "engine/ChecksumFile.h"
#include "engine/PieceNames.h"
#include "tests/engine/EngineTest.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

using engine::ChecksumFile;
using testing_support::PatternBytes;
using Names = std::vector<std::string>;

namespace {

#ifndef _WIN32
// What GNU sha256sum prints for the files named, run in dir.
std::string Sha256sumOf(const std::string& dir, const Names& names) {
    std::string command = "cd '" + dir + "' && sha256sum --";
    for (const auto& name : names) {
        command += " '" + name + "'";
    }
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
            output.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return output;
}
#endif

} // namespace

class ChecksumTest : public EngineTest {
protected:
    // Packs source (named stored) into pieces of pieceSize beside photos.vsk, with checksums.
    void PackWithChecksums(const std::string& stored, const std::string& source,
                           std::uint32_t pieceSize) {
        Write(stored, source);
        m_engine.m_bWriteChecksums = 1;
        m_engine.m_bIncludeDescription = 0;
        m_engine.m_bReplaceExisting = 1;
        ASSERT_EQ(m_engine.BeginPack(At(stored), stored, At("photos.vsk"), "photos.vsk", pieceSize),
                  EngineResult::Ok);
        EngineResult result;
        while ((result = m_engine.PackNextPiece()) == EngineResult::NextPiece) {
        }
        ASSERT_EQ(result, EngineResult::Finished);
        ASSERT_EQ(m_engine.WriteDescription(), EngineResult::Ok);
    }

    // Reads the archive and joins it, the missing or damaged pieces looked for
    // in the folders given; every result in order.
    std::vector<EngineResult> Join(const Names& folders, CArchiveEngine& reader) {
        reader.m_strDescriptionName = "photos.vsk";
        EXPECT_EQ(reader.ReadDescription(At("photos.vsk")), EngineResult::Ok);
        std::vector<EngineResult> results{reader.BeginUnpack(At("joined"))};
        std::size_t next = 0;
        for (;;) {
            const EngineResult last = results.back();
            if (last == EngineResult::PieceDamaged) {
                m_damaged.push_back(reader.m_strFailurePath);
            }
            if (last == EngineResult::OpenFailed || last == EngineResult::PieceDamaged) {
                if (next == folders.size()) {
                    break;
                }
                reader.m_strNextPieceDir = folders[next++];
            } else if (last != EngineResult::NextPiece) {
                break;
            }
            results.push_back(reader.UnpackNextPiece());
        }
        return results;
    }

    Names m_damaged; // the pieces found damaged while joining
};

TEST_F(ChecksumTest, TheFileIsWhatSha256sumWritesForThePiecesAndTheWholeFile) {
#ifdef _WIN32
    GTEST_SKIP() << "GNU sha256sum, and the names with a line feed or a backslash it is "
                    "given, are Linux's";
#else
    const std::string names[] = {"plain.tar", "with space é.tar", "back\\slash.tar",
                                 "line\nfeed.tar"};
    for (const std::string& stored : names) {
        SCOPED_TRACE(stored);
        for (const auto& name : Listing()) {
            std::filesystem::remove(At(name));
        }
        const std::string source = PatternBytes(2500, 3);
        PackWithChecksums(stored, source, 1000);
        EXPECT_EQ(Read("photos.vsk.sha256"),
                  Sha256sumOf(m_dir.Path(), {"photos.001", "photos.002", "photos.003", stored}));
        const auto lines = ChecksumFile::Parse(Read("photos.vsk.sha256"));
        ASSERT_TRUE(lines.has_value());
        ASSERT_EQ(lines->size(), 4u);
        EXPECT_EQ(lines->back().name, stored);
    }
    // sha256sum -c accepts it beside the pieces and the joined file.
    EXPECT_EQ(std::system(
                  ("cd '" + m_dir.Path() + "' && sha256sum -c --quiet photos.vsk.sha256").c_str()),
              0);
#endif
}

TEST_F(ChecksumTest, LinesNotInTheFormAreRefused) {
    const std::string digest(64, 'a');
    const std::pair<std::string, bool> cases[] = {
        {digest + "  photos.001\n", true},
        {"\\" + digest + "  a\\\\b\\nc\n", true},
        {digest + "  photos.001", false},             // no line feed
        {digest.substr(1) + "  photos.001\n", false}, // 63 digits
        {std::string(64, 'A') + "  photos.001\n", false},
        {digest + " *photos.001\n", false}, // the binary mark is not ours
        {"\\" + digest + "  a\\qb\n", false},
        {"", true},
    };
    for (const auto& [text, good] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ChecksumFile::Parse(text).has_value(), good);
    }
    EXPECT_EQ(ChecksumFile::Parse("\\" + digest + "  a\\\\b\\nc\n")->front().name, "a\\b\nc");
}

TEST_F(ChecksumTest, TheFirstDiskHoldsThePieceTheDescriptionAndTheChecksumFile) {
    struct Case {
        DescriptionFormat format;
        std::uint32_t pieceSize;
        std::uint32_t cluster;
        std::uint64_t length;
    };
    const Case cases[] = {
        {DescriptionFormat::Binary, 1457664, 512, 5000000},
        {DescriptionFormat::Text, 1457664, 512, 5000000},
        {DescriptionFormat::Binary, 4096, 512, 4096 * 30},     // 31 pieces
        {DescriptionFormat::Binary, 65536, 1024, 65536 * 120}, // 121 pieces
        {DescriptionFormat::Text, 100431872, 2048, 300000000},
        {DescriptionFormat::Binary, 2000, 1, 2000 * 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pieceSize << " " << c.cluster << " " << c.length);
        const std::string whyNot = testing_support::MakeSparseFile(At("big.iso"), c.length);
        if (!whyNot.empty()) {
            GTEST_SKIP() << whyNot;
        }
        m_engine.m_nFormat = c.format;
        m_engine.m_nClusterSize = c.cluster;
        m_engine.m_bIncludeDescription = 1;
        m_engine.m_bWriteChecksums = 1;
        ASSERT_EQ(BeginPackInto("big.iso", c.pieceSize), EngineResult::Ok);
        const std::uint64_t first = c.pieceSize - m_engine.m_nDescriptionReserve;
        const std::uint32_t pieces = m_engine.m_nPlannedPieces;
        std::uint64_t checksums = ChecksumFile::LineLength("big.iso");
        for (std::uint32_t k = 1; k <= pieces; ++k) {
            checksums += ChecksumFile::LineLength("photos." + engine::FormatPieceNumber(k));
        }
        const std::uint64_t description =
            c.format == DescriptionFormat::Binary ? 10 + 7 : 39 + std::to_string(pieces).size() + 7;
        auto clusters = [&](std::uint64_t n) {
            return (n + c.cluster - 1) / c.cluster * c.cluster;
        };
        EXPECT_LE(clusters(first) + clusters(description) + clusters(checksums), c.pieceSize);
        EXPECT_EQ(pieces,
                  first >= c.length ? 1 : 1 + (c.length - first + c.pieceSize - 1) / c.pieceSize);
        m_engine.CloseSource();
    }
    // Tens of thousands of floppy-size pieces: the checksum file alone is larger than a disk.
    const std::string whyNot = testing_support::MakeSparseFile(At("big.iso"), 30000ll * 1457664);
    if (!whyNot.empty()) {
        GTEST_SKIP() << whyNot;
    }
    m_engine.m_nFormat = DescriptionFormat::Binary;
    m_engine.m_nClusterSize = 512;
    EXPECT_EQ(BeginPackInto("big.iso", 1457664), EngineResult::ChecksumsDoNotFit);
    EXPECT_EQ(Listing(), Names{"big.iso"});
}

TEST_F(ChecksumTest, ADamagedPieceIsNotKeptAndAGoodCopyElsewhereCompletesTheJoin) {
    const std::string source = PatternBytes(4000, 6);
    PackWithChecksums("data.bin", source, 1000);
    MakeFolder("copy");
    for (const char* piece : {"photos.001", "photos.002", "photos.003", "photos.004"}) {
        std::filesystem::copy_file(At(piece), At(std::string("copy/") + piece));
    }
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::uint32_t atPiece;
        Names damaged;
    };
    const Case cases[] = {
        {"a byte flipped",
         [&] {
             Write("photos.002", [&] {
                 auto b = Read("copy/photos.002");
                 b[500] ^= 1;
                 return b;
             }());
         },
         1,
         {At("photos.002")}},
        {"cut short",
         [&] { Write("photos.003", Read("copy/photos.003").substr(0, 999)); },
         2,
         {At("photos.003")}},
        {"a swapped pair",
         [&] {
             Write("photos.002", Read("copy/photos.003"));
             Write("photos.003", Read("copy/photos.002"));
         },
         1,
         {At("photos.002"), At("photos.003")}}, // each is the other's, so both are wrong
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* piece : {"photos.001", "photos.002", "photos.003", "photos.004"}) {
            Write(piece, Read(std::string("copy/") + piece));
        }
        std::filesystem::remove(At("joined"));
        c.damage();
        CArchiveEngine reader;
        const auto results = Join({At("copy"), At("copy")}, reader);
        ASSERT_GE(results.size(), c.atPiece + 1u);
        EXPECT_EQ(results[c.atPiece], EngineResult::PieceDamaged);
        EXPECT_EQ(m_damaged, c.damaged);
        m_damaged.clear();
        EXPECT_EQ(results.back(), EngineResult::Finished);
        EXPECT_EQ(Read("joined"), source); // nothing of the damaged piece is left in it
    }
}

TEST_F(ChecksumTest, AJoinedFileThatDoesNotMatchDoesNotTakeItsName) {
    const std::string source = PatternBytes(2500, 8);
    PackWithChecksums("data.bin", source, 1000);
    // The pieces' lines are right, the whole file's is not.
    std::string text = Read("photos.vsk.sha256");
    const std::size_t last = text.rfind('\n', text.size() - 2) + 1;
    text[last] = text[last] == '0' ? '1' : '0';
    Write("photos.vsk.sha256", text);
    CArchiveEngine reader;
    const auto results = Join({}, reader);
    EXPECT_EQ(results.back(), EngineResult::JoinedFileDamaged);
    reader.AbandonRun();
    EXPECT_FALSE(Exists("joined"));
}

TEST_F(ChecksumTest, AChecksumFileNotInTheFormOrNotThisArchivesIsReportedAndNotTrusted) {
    const std::string source = PatternBytes(2500, 9);
    PackWithChecksums("data.bin", source, 1000);
    const std::string good = Read("photos.vsk.sha256");
    const std::pair<std::string, std::string> cases[] = {
        {"not a checksum\n", "holds a line that is not a checksum line"},
        {good.substr(0, good.find('\n') + 1), "lists 1 files, not the 3 pieces and the whole file"},
        {std::string(good).replace(good.find("photos.002"), 10, "photos.009"),
         "names photos.009 where piece photos.002 belongs"},
    };
    for (const auto& [text, problem] : cases) {
        SCOPED_TRACE(problem);
        Write("photos.vsk.sha256", text);
        std::filesystem::remove(At("joined"));
        CArchiveEngine reader;
        const auto results = Join({}, reader);
        EXPECT_EQ(results.back(), EngineResult::Finished);
        EXPECT_EQ(reader.m_bVerifying, 0);
        EXPECT_EQ(reader.m_strChecksumProblem,
                  At("photos.vsk.sha256") + " " + problem + "; it was not used.");
        EXPECT_EQ(Read("joined"), source);
    }
}

TEST_F(ChecksumTest, PackingOverAnArchiveRemovesItsOldChecksumFile) {
    PackWithChecksums("data.bin", PatternBytes(2500, 1), 1000);
    Write("data.bin", PatternBytes(1500, 2));
    m_engine.m_bWriteChecksums = 0;
    ASSERT_EQ(BeginPackInto("data.bin", 1000), EngineResult::Ok);
    ASSERT_EQ(PackRest(), NextPiecesThenFinished(2));
    EXPECT_FALSE(Exists("photos.vsk.sha256"));
    ASSERT_EQ(m_engine.WriteDescription(), EngineResult::Ok);
    EXPECT_EQ(Listing(), (Names{"data.bin", "photos.001", "photos.002", "photos.vsk"}));
}

TEST_F(ChecksumTest, ADescriptionNameTooLongForItsChecksumFileIsRefusedBeforeAnyPiece) {
    Write("data.bin", PatternBytes(2500, 1));
    const std::string name = std::string(250, 'n') + ".vsk"; // fits; with .sha256 it does not
    m_engine.m_bWriteChecksums = 1;
    m_engine.m_bIncludeDescription = 0;
    EXPECT_EQ(m_engine.BeginPack(At("data.bin"), "data.bin", At(name), name, 1000),
              EngineResult::CreateFailed);
    EXPECT_EQ(m_engine.m_strFailurePath, At(name + ".sha256"));
    EXPECT_EQ(m_engine.m_strFailureReason, "File name too long");
    EXPECT_FALSE(m_engine.m_fileIn.IsOpen());
    EXPECT_EQ(Listing(), Names{"data.bin"});
}
