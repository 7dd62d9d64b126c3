// The checksum file beside a description: written as sha256sum writes it,
// the room it takes on the first disk, and pieces checked against it.
#include "engine/ChecksumFile.h"
#include "engine/PieceNames.h"
#include "platform/FileError.h"
#include "tests/engine/EngineTest.h"
#include "tests/platform/SmallDisk.h"

#include "platform/Sha256.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using engine::ChecksumFile;
using testing_support::PatternBytes;
using Names = std::vector<std::string>;

namespace {

#ifndef _WIN32
// What GNU sha256sum prints for the files named, run in dir.
std::string Sha256sumOf(const std::string& dir, const Names& names) {
    // Single quotes carry blanks, backslashes and line feeds through the shell unchanged, so
    // neither dir nor a name may itself contain a single quote. The -- keeps a name that starts
    // with a dash from being read as an option.
    std::string command = "cd '" + dir + "' && sha256sum --";
    for (const auto& name : names) {
        command += " '" + name + "'";
    }
    std::string output;
    // If the pipe cannot be opened the result stays empty, and the caller's comparison with the
    // written file then fails.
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

// Packing uses the fixture's m_engine, while joining uses a separate CArchiveEngine that the test
// passes in, so the reader knows just what it finds on disk.
class ChecksumTest : public EngineTest {
protected:
    // Packs source (named stored) into pieces of pieceSize beside photos.vsk, with checksums.
    // wholeFile: with the whole file's line too.
    void PackWithChecksums(const std::string& stored, const std::string& source,
                           std::uint32_t pieceSize, bool wholeFile = false) {
        Write(stored, source);
        m_engine.m_bWriteChecksums = 1;
        m_engine.m_bWholeFileChecksum = wholeFile ? 1 : 0;
        // With the description kept off the first disk, no room is held back in the first piece:
        // 2500 bytes at a piece size of 1000 become 1000, 1000 and 500.
        m_engine.m_bIncludeDescription = 0;
        m_engine.m_bReplaceExisting = 1;
        // A failing ASSERT leaves this helper but not the test that called it, which then goes on
        // with an incomplete archive.
        ASSERT_EQ(m_engine.BeginPack(At(stored), stored, At("photos.vsk"), "photos.vsk", pieceSize),
                  EngineResult::Ok);
        EngineResult result;
        // The body is empty because the call in the condition does the work. WriteDescription
        // comes after Finished, and it is also the step that puts the checksum file in place.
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
        // Index 0 holds the result of BeginUnpack, which already covers the first piece. A damaged
        // photos.002 therefore shows up at index 1, and photos.003 at index 2 if nothing failed
        // before it.
        std::vector<EngineResult> results{reader.BeginUnpack(At("joined"))};
        std::size_t next = 0;
        // NextPiece moves on, a missing or damaged piece is tried again from the next folder, and
        // any other result ends the loop. Each retry uses up one folder, so the retries are
        // bounded by the size of the list, and when it runs out the failure stays as the last
        // result.
        for (;;) {
            const EngineResult last = results.back();
            // Recorded before the folder check, so that a damaged piece is noted even when no
            // folder is left to try.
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

    // Join appends to this list and does not empty it, so a test that joins several times has to
    // clear it between runs.
    Names m_damaged; // the pieces found damaged while joining
};

TEST_F(ChecksumTest, TheFileIsWhatSha256sumWritesForThePiecesAndTheWholeFileOnlyWhenAsked) {
#ifdef _WIN32
    GTEST_SKIP() << "GNU sha256sum, and the names with a line feed or a backslash it is "
                    "given, are Linux's";
#else
    // The last two names need escaping in a checksum line. They are used as the stored name, so
    // they reach the file just in the runs that ask for the whole file's line.
    const std::string names[] = {"plain.tar", "with space é.tar", "back\\slash.tar",
                                 "line\nfeed.tar"};
    const Names pieces{"photos.001", "photos.002", "photos.003"};
    for (const bool wholeFile : {false, true}) {
        for (const std::string& stored : names) {
            SCOPED_TRACE(stored + (wholeFile ? ", with the whole file" : ""));
            // The folder is emptied for each name, so that no piece or checksum file of the
            // previous round can satisfy the checks of this one.
            for (const auto& name : Listing()) {
                std::filesystem::remove(At(name));
            }
            const std::string source = PatternBytes(2500, 3);
            PackWithChecksums(stored, source, 1000, wholeFile);
            // The order matters for the byte comparison: the pieces come first by number, and the
            // whole file's line comes last.
            Names listed = pieces;
            if (wholeFile) {
                listed.push_back(stored);
            }
            EXPECT_EQ(Read("photos.vsk.sha256"), Sha256sumOf(m_dir.Path(), listed));
            const auto lines = ChecksumFile::Parse(Read("photos.vsk.sha256"));
            ASSERT_TRUE(lines.has_value());
            ASSERT_EQ(lines->size(), listed.size());
            // Parse has to undo the escaping, since the name is compared with the raw one, real
            // line feed or backslash included.
            EXPECT_EQ(lines->back().name, listed.back());
        }
        // sha256sum -c accepts it beside the pieces and the joined file.
        EXPECT_EQ(std::system(("cd '" + m_dir.Path() +
                               "' && sha256sum -c --strict --quiet photos.vsk.sha256")
                                  .c_str()),
                  0);
    }
#endif
}

// Every form sha256sum --check --strict reads is read, and none it refuses;
// each row is put to the real sha256sum as well, in a folder of its own.
TEST_F(ChecksumTest, TheFormsSha256sumAcceptsAreReadAndTheOthersRefused) {
    // All well-formed digests below are of this one content, and the files made later hold the
    // same bytes, so no row can fail because of a digest that does not match.
    const std::string content = "hello";
    platform::Sha256 hash;
    hash.Add(content.data(), content.size());
    const std::string h = hash.HexDigest();
    std::string u = h;
    for (char& c : u) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    struct Row {
        const char* what;
        std::string text;
        std::optional<Names> names; // nullopt: refused; empty: no checksum line
    };
    // The first plain line settles how many blanks the later ones need: two lines with one blank
    // each are read, but a line with one blank after a line with two is refused. Tagged and plain
    // lines may be mixed. The row with 63 digits drops the first digit of h, and the one with 65
    // appends a 0.
    const Row rows[] = {
        {"two blanks", h + "  a.001\n", Names{"a.001"}},
        {"binary marker", h + " *a.001\n", Names{"a.001"}},
        {"upper case", u + "  a.001\n", Names{"a.001"}},
        {"CR LF", h + "  a.001\r\n" + h + "  b.002\r\n", Names{"a.001", "b.002"}},
        {"no final line feed", h + "  a.001\n" + h + "  b.002", Names{"a.001", "b.002"}},
        {"tagged", "SHA256 (a.001) = " + h + "\n", Names{"a.001"}},
        {"tagged, upper case, CR LF", "SHA256 (a.001) = " + u + "\r\n", Names{"a.001"}},
        {"tagged without blanks", "SHA256(a.001)=" + h + "\n", Names{"a.001"}},
        {"tagged, a name with a parenthesis", "SHA256 (a)001) = " + h + "\n", Names{"a)001"}},
        {"comments and empty lines", "# made by hand\n\n" + h + "  a.001\n\r\n\n", Names{"a.001"}},
        {"one blank", h + " a.001\n" + h + " b.002\n", Names{"a.001", "b.002"}},
        {"a tab", h + "\ta.001\n", Names{"a.001"}},
        {"blanks before the line", "  \t" + h + "  a.001\n", Names{"a.001"}},
        {"escaped line feed", "\\" + h + "  new\\nline\n", Names{"new\nline"}},
        {"escaped, tagged", "\\SHA256 (back\\\\slash) = " + h + "\n", Names{"back\\slash"}},
        {"tagged and plain lines mixed", h + "  a.001\nSHA256 (b.002) = " + h + "\n",
         Names{"a.001", "b.002"}},
        {"63 digits", h.substr(1) + "  a.001\n", std::nullopt},
        {"65 digits", h + "0  a.001\n", std::nullopt},
        {"not hexadecimal", std::string(63, '0') + "g  a.001\n", std::nullopt},
        {"one blank after two", h + "  a.001\n" + h + " b.002\n", std::nullopt},
        {"a blank before the comment mark", " # made by hand\n" + h + "  a.001\n", std::nullopt},
        {"a line of blanks", h + "  a.001\n   \n", std::nullopt},
        {"a blank after the tagged digest", "SHA256 (a.001) = " + h + " \n", std::nullopt},
        {"two blanks after the tag", "SHA256  (a.001) = " + h + "\n", std::nullopt},
        {"another algorithm", "MD5 (a.001) = " + h.substr(0, 32) + "\n", std::nullopt},
        {"an unknown escape", "\\" + h + "  a\\q001\n", std::nullopt},
        {"a digest alone", h + "\n", std::nullopt},
        {"not a checksum", "photos.001 is fine\n", std::nullopt},
        {"empty", "", Names{}},
        {"comments only", "# nothing\n\n", Names{}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto lines = ChecksumFile::Parse(row.text);
        // This has to be an ASSERT: once both sides agree, a parsed result guarantees that
        // row.names holds a value, which the comparison below dereferences.
        ASSERT_EQ(lines.has_value(), row.names.has_value());
        if (lines) {
            Names names;
            for (const auto& line : *lines) {
                EXPECT_EQ(line.digest, h); // always in lower case
                names.push_back(line.name);
            }
            EXPECT_EQ(names, *row.names);
        }
    }
#ifdef _WIN32
    GTEST_SKIP() << "GNU sha256sum and names with a line feed are Linux's";
#else
    // The parser has been checked against all rows by now, so a machine without the tool skips
    // just the comparison with it.
    if (std::system("sha256sum --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "GNU sha256sum is not installed: the forms were not put to it";
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testing_support::TempDir dir;
        // The files every row names, so that only the form can make it fail.
        Names files{"a.001", "b.002"};
        if (row.names) {
            files.insert(files.end(), row.names->begin(), row.names->end());
        }
        for (const std::string& name : files) {
            testing_support::WriteBytes(dir / name, content);
        }
        testing_support::WriteBytes(dir / "x.vsk.sha256", row.text);
        // Without --strict, a badly formed line beside a good one would just be a warning and the
        // exit status would stay 0. With it, the status tells whether the tool accepts every line.
        const int status = std::system(("cd '" + dir.Path() +
                                        "' && sha256sum --check --strict --status "
                                        "x.vsk.sha256 2>/dev/null")
                                           .c_str());
        // Empty text and comments alone are where the two differ: Parse returns an empty list, but
        // sha256sum fails when it finds no checksum line. Success is therefore expected just for
        // rows that name at least one file.
        EXPECT_EQ(status == 0, row.names.has_value() && !row.names->empty())
            << "sha256sum's status " << status;
    }
#endif
}

TEST_F(ChecksumTest, TheFirstDiskHoldsThePieceTheDescriptionAndTheChecksumFile) {
    struct Case {
        DescriptionFormat format;
        std::uint32_t pieceSize;
        std::uint32_t cluster;
        std::uint64_t length;
    };
    // In the third row 31 lines of 77 bytes make 2387, which takes 2560 in clusters of 512, and
    // the description's 17 bytes take 512. That leaves at most 1024 of the 4096 for the first
    // piece.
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
        // Only the length matters to the plan, so the file is sparse and gigabytes need not be
        // written. The test is skipped where such a file cannot be made.
        const std::string whyNot = testing_support::MakeSparseFile(At("big.iso"), c.length);
        if (!whyNot.empty()) {
            GTEST_SKIP() << whyNot;
        }
        m_engine.m_nFormat = c.format;
        m_engine.m_nClusterSize = c.cluster;
        m_engine.m_bIncludeDescription = 1;
        m_engine.m_bWriteChecksums = 1;
        ASSERT_EQ(BeginPackInto("big.iso", c.pieceSize), EngineResult::Ok);
        // The reserve is taken from the first piece alone; the later ones have the full piece
        // size.
        const std::uint64_t first = c.pieceSize - m_engine.m_nDescriptionReserve;
        const std::uint32_t pieces = m_engine.m_nPlannedPieces;
        std::uint64_t checksums = 0; // the pieces' lines only, unless asked for the whole file's
        // The sum depends on the planned number of pieces, which in turn depends on how much the
        // first piece gives up for these lines. The test takes the engine's finished plan and
        // checks that it is consistent.
        for (std::uint32_t k = 1; k <= pieces; ++k) {
            checksums += ChecksumFile::LineLength("photos." + engine::FormatPieceNumber(k));
        }
        const std::uint64_t description =
            c.format == DescriptionFormat::Binary ? 10 + 7 : 39 + std::to_string(pieces).size() + 7;
        // Rounds up to whole clusters: 17 bytes at 512 give (17 + 511) / 512 = 1 cluster, so 512,
        // while 0 stays 0.
        auto clusters = [&](std::uint64_t n) {
            return (n + c.cluster - 1) / c.cluster * c.cluster;
        };
        // The three files are rounded up separately, since no two files share a cluster; rounding
        // just their sum could pass a plan that does not fit.
        EXPECT_LE(clusters(first) + clusters(description) + clusters(checksums), c.pieceSize);
        // The first branch also keeps the unsigned subtraction from wrapping when the first piece
        // holds the whole file. In the third row a first piece of 1024 leaves 121856 bytes, which
        // need 30 more pieces, 31 in all.
        EXPECT_EQ(pieces,
                  first >= c.length ? 1 : 1 + (c.length - first + c.pieceSize - 1) / c.pieceSize);
        // No piece is packed here, so the source that BeginPackInto opened is closed by hand
        // before the next row makes big.iso again.
        m_engine.CloseSource();
    }
    // Tens of thousands of floppy-size pieces: the checksum file alone is larger than a disk.
    const std::string whyNot = testing_support::MakeSparseFile(At("big.iso"), 30000ll * 1457664);
    if (!whyNot.empty()) {
        GTEST_SKIP() << whyNot;
    }
    m_engine.m_nFormat = DescriptionFormat::Binary;
    m_engine.m_nClusterSize = 512;
    // Some 30000 lines of about 77 bytes come to roughly 2.3 million bytes, more than the 1457664
    // of the disk, even before any piece data.
    EXPECT_EQ(BeginPackInto("big.iso", 1457664), EngineResult::ChecksumsDoNotFit);
    // The refusal has to come before any output is created, so the source is still the one file in
    // the folder.
    EXPECT_EQ(Listing(), Names{"big.iso"});
}

TEST_F(ChecksumTest, ADamagedPieceIsNotKeptAndAGoodCopyElsewhereCompletesTheJoin) {
    const std::string source = PatternBytes(4000, 6);
    PackWithChecksums("data.bin", source, 1000);
    MakeFolder("copy");
    // The good copies are taken before any damage is done. They serve both as the folder the join
    // turns to and as the source from which each row restores the pieces.
    for (const char* piece : {"photos.001", "photos.002", "photos.003", "photos.004"}) {
        std::filesystem::copy_file(At(piece), At(std::string("copy/") + piece));
    }
    struct Case {
        const char* what;
        std::function<void()> damage;
        // An index into the results of Join, not a piece number: 1 stands for photos.002 and 2 for
        // photos.003.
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
             // Both pieces keep their length and hold intact data of this archive, so only a
             // digest tied to the piece's name can tell that they are in the wrong place.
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
        // The folder is listed twice because each failure uses up one entry and the swapped pair
        // fails twice. A folder serves one piece: after photos.002 came from copy, photos.003 is
        // first looked for beside the description again, which is why its damaged path is the
        // original one.
        const auto results = Join({At("copy"), At("copy")}, reader);
        // Guards the index below, since a join that ended early would have fewer results.
        ASSERT_GE(results.size(), c.atPiece + 1u);
        EXPECT_EQ(results[c.atPiece], EngineResult::PieceDamaged);
        EXPECT_EQ(m_damaged, c.damaged);
        m_damaged.clear();
        EXPECT_EQ(results.back(), EngineResult::Finished);
        EXPECT_EQ(Read("joined"), source); // nothing of the damaged piece is left in it
    }
}

// With the whole-file line, the piece lines still judge: when every piece
// matches in order, every byte of the output is right, and the output is not
// hashed again; a wrong whole-file line alone does not stop the join.
TEST_F(ChecksumTest, WithTheWholeFileLineTheJoinIsJudgedByThePieceLines) {
    const std::string source = PatternBytes(2500, 8);
    PackWithChecksums("data.bin", source, 1000, true);
    std::string text = Read("photos.vsk.sha256");
    // The search starts before the final line feed, so it finds the one that ends the line before;
    // one further is the first digit of the last line, which belongs to the whole file.
    const std::size_t last = text.rfind('\n', text.size() - 2) + 1;
    // Swapping in another hexadecimal digit keeps the line well formed. The file is still
    // accepted, and just the digest it states is wrong.
    text[last] = text[last] == '0' ? '1' : '0';
    Write("photos.vsk.sha256", text);
    {
        // The block ends the reader's life before its output is removed and a second reader
        // starts.
        CArchiveEngine reader;
        const auto results = Join({}, reader);
        EXPECT_EQ(results.back(), EngineResult::Finished);
        EXPECT_EQ(Read("joined"), source);
    }
    std::filesystem::remove(At("joined"));
    // A damaged piece is caught by its own line, the whole-file line right or not.
    std::string piece = Read("photos.002");
    piece[500] ^= 1;
    Write("photos.002", piece);
    CArchiveEngine reader;
    const auto results = Join({}, reader);
    EXPECT_EQ(results.back(), EngineResult::PieceDamaged);
    EXPECT_EQ(m_damaged, Names{At("photos.002")});
    // The join stopped with the output unfinished, and AbandonRun has to take that partial output
    // away.
    reader.AbandonRun();
    EXPECT_FALSE(Exists("joined"));
}

// One judge for every reader: the shapes this program wrote before and writes
// now, and those other tools write, are used; anything else that has the name
// stops the join before a file is created, unless the user agrees.
TEST_F(ChecksumTest, AChecksumFileThatCannotBeUsedStopsTheJoinUnlessTheUserAgrees) {
    const std::string source = PatternBytes(2500, 9);
    PackWithChecksums("data.bin", source, 1000, true);
    const std::string old = Read("photos.vsk.sha256"); // the pieces, then the whole file
    const auto lines = ChecksumFile::Parse(old);
    ASSERT_TRUE(lines && lines->size() == 4u);
    // Formats one entry as a complete line, so that the rows can leave out, repeat and reorder
    // lines. Indexes 0 to 2 are the pieces and 3 is the whole file.
    const auto line = [&](std::size_t i) { return ChecksumFile::Format({(*lines)[i]}); };
    std::string tagged;
    for (std::size_t i = 0; i < 3; ++i) {
        tagged += "SHA256 (" + (*lines)[i].name + ") = " + (*lines)[i].digest + "\r\n";
    }
    using Problem = engine::ChecksumVerdict::Problem;
    struct Case {
        const char* what;
        std::function<void()> plant;
        Problem problem;
        std::string reason; // "" for one that is used
        bool whole = false;
    };
    const std::string path = At("photos.vsk.sha256");
    // The text is captured by value because the parameter is gone by the time plant runs; the
    // fixture is reached by reference.
    const auto text = [&](std::string t) { return [&, t] { Write("photos.vsk.sha256", t); }; };
    // A gap and a short list are told apart: without photos.002 but with photos.003 a piece is
    // missing, while photos.001 and photos.002 alone mean that the count disagrees with the
    // description. An extra photos.004 counts as a piece too, and not as a foreign name.
    const Case cases[] = {
        {"as written before, with the whole file", text(old), Problem::None, "", true},
        {"the pieces only, as written now", text(line(0) + line(1) + line(2)), Problem::None, ""},
        {"in another order", text(line(2) + line(0) + line(1)), Problem::None, ""},
        {"tagged, CR LF", text(tagged), Problem::None, ""},
        {"none at all", [&] { std::filesystem::remove(path); }, Problem::None, ""},
        {"a folder", [&] { std::filesystem::create_directory(path); }, Problem::NotAFile,
         "is not a regular file (a folder)"},
#ifndef _WIN32
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, Problem::NotAFile,
         "is not a regular file (a FIFO)"},
        {"a link to nothing", [&] { std::filesystem::create_symlink(At("gone"), path); },
         Problem::Unreadable, "cannot be read (No such file or directory)"},
#endif
        {"a line not in the form", text(line(0) + "photos.002 is fine\n" + line(2)),
         Problem::BadLine, "holds a line that is not a checksum line (line 2)"},
        {"empty", text(""), Problem::NoLines, "holds no checksum line"},
        {"a piece left out", text(line(0) + line(2) + line(3)), Problem::MissingPiece,
         "has no line for piece photos.002"},
        {"a piece twice", text(line(0) + line(1) + line(1) + line(2)), Problem::RepeatedName,
         "has two lines for photos.002"},
        {"another file", text(old + std::string(64, 'a') + "  notes.txt\n"), Problem::ForeignName,
         "has a line for notes.txt, which is neither a piece of this archive nor its stored "
         "name data.bin"},
        {"fewer pieces", text(line(0) + line(1)), Problem::CountDisagrees,
         "has lines for 2 pieces, but the description records 3 pieces: the description is "
         "damaged or not this archive's"},
        {"more pieces", text(line(0) + line(1) + line(2) + std::string(64, 'b') + "  photos.004\n"),
         Problem::CountDisagrees,
         "has lines for 4 pieces, but the description records 3 pieces: the description is "
         "damaged or not this archive's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous row may have left a folder, a FIFO or a dangling link under this name, so
        // remove_all is used; it removes a link itself and not its target.
        std::filesystem::remove_all(path);
        std::filesystem::remove(At("joined"));
        c.plant();
        // Taken after the row is planted, so that the later comparison shows just what the join
        // itself created.
        const Names before = Listing();
        CArchiveEngine reader;
        reader.m_strDescriptionName = "photos.vsk";
        ASSERT_EQ(reader.ReadDescription(At("photos.vsk")), EngineResult::Ok);
        // The description has to be read first, because the verdict compares the lines with the
        // piece count and the stored name it records.
        const engine::ChecksumVerdict verdict = reader.JudgeChecksumFile();
        EXPECT_EQ(verdict.problem, c.problem);
        EXPECT_EQ(verdict.reason, c.reason);
        // symlink_status does not follow links, so a link to nothing still counts as present.
        const bool absent = !std::filesystem::exists(std::filesystem::symlink_status(path));
        if (c.problem == Problem::None) {
            EXPECT_EQ(verdict.state, absent ? engine::ChecksumVerdict::State::Absent
                                            : engine::ChecksumVerdict::State::Usable);
            EXPECT_EQ(verdict.wholeDigest.has_value(), c.whole);
            EXPECT_EQ(Join({}, reader).back(), EngineResult::Finished);
            // Having no checksum file is no problem, but then nothing is verified either; the flag
            // tells the two successful outcomes apart.
            EXPECT_EQ(reader.m_bVerifying, absent ? 0 : 1);
            EXPECT_EQ(Read("joined"), source);
            continue;
        }
        EXPECT_EQ(verdict.state, engine::ChecksumVerdict::State::Unusable);
        EXPECT_EQ(reader.BeginUnpack(At("joined")), EngineResult::ChecksumFileUnusable);
        EXPECT_EQ(reader.m_strFailurePath, path);
        EXPECT_EQ(reader.m_strFailureReason, c.reason);
        EXPECT_EQ(Listing(), before); // nothing was created
        // The user agreed: joined without it, and nothing checked.
        reader.m_bJoinUnchecked = 1;
        // The same reader starts again after its refusal, without reading the description a second
        // time.
        std::vector<EngineResult> results{reader.BeginUnpack(At("joined"))};
        while (results.back() == EngineResult::NextPiece) {
            results.push_back(reader.UnpackNextPiece());
        }
        EXPECT_EQ(results.back(), EngineResult::Finished);
        EXPECT_EQ(reader.m_bVerifying, 0);
        // Agreeing to go on does not wipe the verdict, so the reason stays available after an
        // unchecked join.
        EXPECT_EQ(reader.m_checksumVerdict.problem, c.problem);
        EXPECT_EQ(Read("joined"), source);
    }
}

// Mutated checksum files beside a damaged piece: whatever the mutation, the
// join never ends with the damaged bytes under the output's name.
TEST_F(ChecksumTest, NoMutatedChecksumFileLetsADamagedPieceThrough) {
    const std::string source = PatternBytes(3000, 12);
    PackWithChecksums("data.bin", source, 1000, true);
    const std::string good = Read("photos.vsk.sha256");
    std::string damaged = Read("photos.002");
    damaged[321] ^= 0x40;
    Write("photos.002", damaged);
    std::vector<std::pair<std::string, std::string>> mutations;
    // Every seventh byte gets three mutations. Seven shares no factor with the line lengths of 77
    // and 75 in a way that matters to the result; the steps reach digests, blanks, names and line
    // ends.
    for (std::size_t at = 0; at < good.size(); at += 7) {
        mutations.emplace_back("cut at " + std::to_string(at), good.substr(0, at));
        std::string flipped = good;
        flipped[at] ^= 0x20; // case, blank to NUL, digit to another
        mutations.emplace_back("byte " + std::to_string(at) + " changed", flipped);
        std::string dropped = good;
        dropped.erase(at, 1);
        mutations.emplace_back("byte " + std::to_string(at) + " dropped", dropped);
    }
    std::string crlf;
    for (char c : good) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    // These two forms are still readable, so their joins start and have to stop at photos.002,
    // whereas the two with repeated lines name a piece twice and are refused at the start.
    mutations.emplace_back("CR LF", crlf);
    mutations.emplace_back("no final line feed", good.substr(0, good.size() - 1));
    mutations.emplace_back("a line doubled", good + good.substr(0, good.find('\n') + 1));
    mutations.emplace_back("the file twice", good + good);
    std::size_t refusedAtOnce = 0;
    for (const auto& [what, text] : mutations) {
        SCOPED_TRACE(what);
        Write("photos.vsk.sha256", text);
        std::filesystem::remove(At("joined"));
        CArchiveEngine reader;
        // No folder is given, so a damaged piece cannot be replaced and a result of Finished would
        // mean that its bytes got through.
        const auto results = Join({}, reader);
        reader.AbandonRun();
        refusedAtOnce += results.front() == EngineResult::ChecksumFileUnusable ? 1 : 0;
        EXPECT_NE(results.back(), EngineResult::Finished);
        EXPECT_FALSE(Exists("joined"));
    }
    m_damaged.clear();
    // Makes sure that some mutations were stopped by the judge of the checksum file, and not all
    // of them by the digest of the damaged piece.
    EXPECT_GT(refusedAtOnce, 0u);
}

// The checksum file takes its name before the description: a disk that fills
// up between the two fails on the description, and the checksum file goes
// with it, so that neither stands without the other; the piece is kept.
TEST_F(ChecksumTest, ADiskThatFillsUpAfterTheChecksumFileLeavesNeitherItNorTheDescription) {
    testing_support::SmallDisk disk(16); // four pages of tmpfs
    if (!disk.Mounted()) {
        GTEST_SKIP() << testing_support::SmallDisk::kWhyNot;
    }
    const std::string source = PatternBytes(3 * 4096, 4); // one piece of three pages
    // The source lies in the fixture's own folder and not on the small disk, whose four pages are
    // then shared by the output alone: three for the piece and one for the checksum file.
    Write("data.bin", source);
    m_engine.m_bWriteChecksums = 1;
    m_engine.m_bIncludeDescription = 0;
    ASSERT_EQ(
        m_engine.BeginPack(At("data.bin"), "data.bin", disk / "photos.vsk", "photos.vsk", 3 * 4096),
        EngineResult::Ok);
    ASSERT_EQ(m_engine.PackNextPiece(), EngineResult::Finished);
    // The checksum file takes the last page; the description finds none.
    EXPECT_EQ(m_engine.WriteDescription(), EngineResult::DiskFull);
    // The failure has to name the description, which shows that the checksum file before it was
    // still written in full.
    EXPECT_EQ(m_engine.m_strFailurePath, disk / "photos.vsk");
    EXPECT_EQ(m_engine.m_strFailureReason, "No space left on device");
    m_engine.AbandonRun();
    Names left;
    for (const auto& entry : std::filesystem::directory_iterator(disk.Path())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, (Names{"photos.001"}));
    EXPECT_EQ(testing_support::ReadBytes(disk / "photos.001"), source);
}

// The first archive has three pieces and the second, of 1500 bytes, has two. The final listing
// thus also shows that the leftover photos.003 is gone.
TEST_F(ChecksumTest, PackingOverAnArchiveRemovesItsOldChecksumFile) {
    PackWithChecksums("data.bin", PatternBytes(2500, 1), 1000);
    Write("data.bin", PatternBytes(1500, 2));
    m_engine.m_bWriteChecksums = 0;
    ASSERT_EQ(BeginPackInto("data.bin", 1000), EngineResult::Ok);
    ASSERT_EQ(PackRest(), NextPiecesThenFinished(2));
    // Checked before WriteDescription, so the old file has to be gone by the end of packing; its
    // digests would not match the new pieces.
    EXPECT_FALSE(Exists("photos.vsk.sha256"));
    ASSERT_EQ(m_engine.WriteDescription(), EngineResult::Ok);
    EXPECT_EQ(Listing(), (Names{"data.bin", "photos.001", "photos.002", "photos.vsk"}));
}

TEST_F(ChecksumTest, ADescriptionNameTooLongForItsChecksumFileIsRefusedBeforeAnyPiece) {
    Write("data.bin", PatternBytes(2500, 1));
    // The name has 254 characters, one below the usual limit of 255, and the 7 of .sha256 bring it
    // to 261.
    const std::string name = std::string(250, 'n') + ".vsk"; // fits; with .sha256 it does not
    m_engine.m_bWriteChecksums = 1;
    m_engine.m_bIncludeDescription = 0;
    EXPECT_EQ(m_engine.BeginPack(At("data.bin"), "data.bin", At(name), name, 1000),
              EngineResult::CreateFailed);
    EXPECT_EQ(m_engine.m_strFailurePath, At(name + ".sha256"));
    EXPECT_EQ(m_engine.m_strFailureReason, "File name too long");
    // The refusal must not leave the source open, since no later step of this run would close it.
    EXPECT_FALSE(m_engine.m_fileIn.IsOpen());
    EXPECT_EQ(Listing(), Names{"data.bin"});
}
