// ReadDescription: every result and message box, the limits, the piece names.
#include "tests/engine/EngineTest.h"

#include <optional>
#include <utility>

#include <sys/stat.h>

namespace {

// The box keeps its words and gives the system's reason on a line below.
ShownBox OpenError(const std::string& reason) {
    // The reason differs by platform and by kind of failure, so the caller supplies it.
    return {"Error opening Vesk Description File (.VSK)\n" + reason, "Vesk", platform::MB_OK};
}
const ShownBox kDamaged{"This is not a valid vesk file, or the package is damaged\n", "Vesk",
                        platform::MB_OK};
const ShownBox kBinaryTooNew{"This vesk archive cannot be opened with this version.  See our "
                             "website for version updates.",
                             "Vesk Version Error", platform::MB_OK};
const ShownBox kTextTooNew{
    "This archive cannot be read using this version. See website for new versions.", "Vesk",
    platform::MB_OK};

// Builds a description by hand, independent of the engine's writer: four signature bytes, version,
// minimum version, piece count and name length in two bytes each, then the name without a
// terminator. That makes 10 bytes plus the name. The minimum version comes first in the parameters
// but second in the file.
std::string Binary(std::uint8_t minVersion, std::uint16_t count, const std::string& name,
                   std::uint8_t version = 1) {
    std::string bytes = "VESK";
    bytes += static_cast<char>(version);
    bytes += static_cast<char>(minVersion);
    // Low byte first, whatever the machine's own byte order: 3 becomes 03 00.
    bytes += static_cast<char>(count & 0xFF);
    bytes += static_cast<char>(count >> 8);
    // The length always matches the name given, so a row that needs a false length has to cut the
    // result and append its own bytes.
    bytes += static_cast<char>(name.size() & 0xFF);
    bytes += static_cast<char>(name.size() >> 8);
    return bytes + name;
}

// The numbers are passed as strings so that a row can hold what no integer could, such as an empty
// value, "+5" or 4294967296.
std::string Text(const std::string& minVer, const std::string& files, const std::string& name) {
    return "TEXTVESK\r\nVer=1\r\nMinVer=" + minVer + "\r\nFiles=" + files + "\r\n" + name +
           "\r\n\r\n";
}

} // namespace

class DescriptionReadTest : public EngineTest {
protected:
    // Reads `bytes` as photos.vsk after an earlier archive of 2 pieces named "earlier".
    EngineResult ReadBytes(const std::string& bytes) {
        Write("photos.vsk", bytes);
        // These leftovers make the outcome visible: after a failed read the name must still be
        // "earlier", while the two old pieces and their count must be gone.
        m_engine.m_strStoredName = "earlier";
        m_engine.m_pieces = {"old.001", "old.002"};
        m_engine.m_nPieceCount = 2;
        // Piece names are built from this field, not from the path handed to ReadDescription, so
        // it has to be set before the call.
        m_engine.m_strDescriptionName = "photos.vsk";
        return m_engine.ReadDescription(At("photos.vsk"));
    }
};

// Runs every row through the same engine and checks the whole visible state after each, not just
// the result. A row that leaves out the count expects 0 and an empty list, which is what a refusal
// leaves behind.
TEST_F(DescriptionReadTest, EveryResultWithItsMessageBox) {
    struct Case {
        const char* what;
        std::string bytes;
        EngineResult result;
        std::optional<ShownBox> box;
        std::uint32_t count = 0;
        std::string storedName = "earlier"; // kept on every failure
        std::optional<DescriptionFormat> format = std::nullopt;
    };
    using R = EngineResult;
    const auto B = DescriptionFormat::Binary;
    const auto T = DescriptionFormat::Text;
    // Longer than the 99 characters kept from a line of the text form.
    const std::string long120(120, 'L');
    // Many rows sit on both sides of a limit: minimum version 1 and 2, name length 255 and 256,
    // count 65535 and 65536. In the text form values are taken from fixed columns, so "yyyyyy4"
    // gives 4 pieces because "Files=" is also six characters. The row with name length 65,535
    // keeps the first 8 header bytes and puts FF FF after them with no name following.
    const Case cases[] = {
        {"empty file", "", R::BlankArchive, std::nullopt},
        {"one byte", "V", R::NotAnArchive, kDamaged},
        {"three bytes", "VES", R::NotAnArchive, kDamaged},
        {"binary", Binary(1, 3, "report.doc"), R::Ok, std::nullopt, 3, "report.doc", B},
        {"binary, version byte 7", Binary(1, 2, "x", 7), R::Ok, std::nullopt, 2, "x", B},
        {"binary, minimum version 0", Binary(0, 1, "x"), R::Ok, std::nullopt, 1, "x", B},
        {"binary, minimum version 2", Binary(2, 3, "x"), R::VersionTooNew, kBinaryTooNew},
        {"binary, minimum version 255", Binary(255, 3, "x"), R::VersionTooNew, kBinaryTooNew},
        {"binary, no pieces", Binary(1, 0, "x"), R::Ok, std::nullopt, 0, "x", B},
        {"binary, 65,535 pieces", Binary(1, 65535, "x"), R::Ok, std::nullopt, 65535, "x", B},
        {"binary, empty name", Binary(1, 1, ""), R::Ok, std::nullopt, 1, "", B},
        {"binary, name up to its zero byte", Binary(1, 1, std::string("ab\0cd", 5)), R::Ok,
         std::nullopt, 1, "ab", B},
        {"binary, name of 255 bytes", Binary(1, 1, std::string(255, 'n')), R::Ok, std::nullopt, 1,
         std::string(255, 'n'), B},
        {"binary, name of 256 bytes", Binary(1, 1, std::string(256, 'n')), R::NotAnArchive,
         kDamaged},
        {"binary, name length 65,535", Binary(1, 1, "").substr(0, 8) + "\xFF\xFF", R::NotAnArchive,
         kDamaged},
        {"text", Text("1", "3", "report.doc"), R::Ok, std::nullopt, 3, "report.doc", T},
        {"text, only the first line", "TEXTVESK", R::Ok, std::nullopt, 0, "", T},
        {"text, first line goes on", "TEXTVESK, more\r\n\r\n\r\nFiles=2\r\nn\r\n", R::Ok,
         std::nullopt, 2, "n", T},
        {"text, lower case signature", "textvesk\r\nVer=1\r\nMinVer=1\r\nFiles=3\r\nn\r\n",
         R::NotAnArchive, kDamaged},
        {"text, signature on the second line", "\r\nTEXTVESK\r\n", R::NotAnArchive, kDamaged},
        {"text, MinVer=0", Text("0", "3", "n"), R::Ok, std::nullopt, 3, "n", T},
        {"text, MinVer without digits", Text("", "3", "n"), R::Ok, std::nullopt, 3, "n", T},
        {"text, MinVer=2", Text("2", "3", "n"), R::VersionTooNew, kTextTooNew},
        {"text, MinVer huge", Text("99999999999", "3", "n"), R::VersionTooNew, kTextTooNew},
        {"text, Files without digits", Text("1", "", "n"), R::Ok, std::nullopt, 0, "n", T},
        {"text, Files with blanks and a tail", Text("1", "  \t12 pieces", "n"), R::Ok, std::nullopt,
         12, "n", T},
        {"text, Files with a sign", Text("1", "+5", "n"), R::Ok, std::nullopt, 0, "n", T},
        {"text, Files=65535", Text("1", "65535", "n"), R::Ok, std::nullopt, 65535, "n", T},
        {"text, Files=65536", Text("1", "65536", "n"), R::NotAnArchive, kDamaged},
        {"text, Files=4294967295", Text("1", "4294967295", "n"), R::NotAnArchive, kDamaged},
        {"text, Files=4294967296 does not wrap to 0", Text("1", "4294967296", "n"), R::NotAnArchive,
         kDamaged},
        {"text, Files=4294967297 does not wrap to 1", Text("1", "4294967297", "n"), R::NotAnArchive,
         kDamaged},
        {"text, MinVer=2 wins over a damaged count", Text("2", "65536", "n"), R::VersionTooNew,
         kTextTooNew},
        {"text, keys are not compared", "TEXTVESK\r\nabcd7\r\nxxxxxxx1\r\nyyyyyy4\r\nn\r\n", R::Ok,
         std::nullopt, 4, "n", T},
        {"text, LF line ends", "TEXTVESK\nVer=1\nMinVer=1\nFiles=2\nname\n", R::Ok, std::nullopt, 2,
         "name", T},
        {"text, CR takes the next character", "TEXTVESK\rXVer=1\rXMinVer=1\rXFiles=2\rXname\rX",
         R::Ok, std::nullopt, 2, "name", T},
        {"text, name of 120 characters", Text("1", "1", long120), R::Ok, std::nullopt, 1,
         long120.substr(0, 99), T},
        {"text, name line missing", "TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=1", R::Ok, std::nullopt,
         1, "", T},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EngineResult result = ReadBytes(c.bytes);
        EXPECT_EQ(result, c.result);
        // Each row is compared with exactly one box or none, so boxes have to be taken here even
        // when none is expected, or they would count against the next row.
        auto boxes = m_boxes.Take();
        if (c.box) {
            EXPECT_EQ(boxes, std::vector<ShownBox>{*c.box});
        } else {
            EXPECT_TRUE(boxes.empty()) << boxes.front();
        }
        // The mode switches to Unpack even when the read is refused.
        EXPECT_EQ(m_engine.m_nMode, EngineMode::Unpack);
        EXPECT_EQ(m_engine.m_nPieceCount, c.count);
        // Stops the test on a wrong size, because front() and back() below need a list that really
        // holds the pieces.
        ASSERT_EQ(m_engine.m_pieces.size(), c.count);
        EXPECT_EQ(m_engine.m_strStoredName, c.storedName);
        // Only the refusals that say "not a vesk file" forget the path.
        EXPECT_EQ(m_engine.m_strOpenedPath,
                  result == EngineResult::NotAnArchive ? "" : At("photos.vsk"));
        // Only successful rows name a format; after a refusal the field is left unchecked.
        if (c.format) {
            EXPECT_EQ(m_engine.m_nFormat, *c.format);
        }
        // A successful read may still list no pieces, and front() on an empty vector is undefined.
        if (c.count > 0) {
            EXPECT_EQ(m_engine.m_pieces.front(), "photos.001");
            std::string number = std::to_string(c.count);
            // Pads to at least three digits: 3 becomes "003" and 12 becomes "012". The size is
            // tested first because 3 minus 5, for "65535", would wrap around as an unsigned
            // number.
            number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
            EXPECT_EQ(m_engine.m_pieces.back(), "photos." + number);
        }
    }
}

TEST_F(DescriptionReadTest, ABinaryDescriptionCutShortAnywhereIsDamaged) {
    const std::string whole = Binary(1, 3, "report.doc");
    // Ten header bytes and ten for "report.doc".
    ASSERT_EQ(whole.size(), 20u);
    // Starts at 4 so that the signature is complete and the file is taken as binary; shorter files
    // are rows of the table above. Lengths 4 to 9 cut the header, 10 to 19 cut the name.
    for (std::size_t length = 4; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(ReadBytes(whole.substr(0, length)), EngineResult::NotAnArchive);
        EXPECT_EQ(m_boxes.Take(), std::vector<ShownBox>{kDamaged});
        EXPECT_EQ(m_engine.m_nPieceCount, 0u);
        EXPECT_TRUE(m_engine.m_pieces.empty());
        EXPECT_EQ(m_engine.m_strStoredName, "earlier");
        EXPECT_EQ(m_engine.m_strOpenedPath, "");
    }
    // The uncut bytes must still read, which shows that the refusals came from the missing end and
    // not from the sample itself.
    EXPECT_EQ(ReadBytes(whole), EngineResult::Ok);
}

TEST_F(DescriptionReadTest, AFileThatCannotBeOpenedShowsTheOpenError) {
    MakeFolder("folder.vsk");
    // The wording of the reason depends on the system, so these two come from helpers instead of
    // being spelled out here.
    std::vector<std::pair<std::string, std::string>> cases = {
        {At("missing.vsk"), testing_support::MissingFileReason()},
        {At("folder.vsk"), testing_support::FolderOpenedReason()},
    };
#ifdef _WIN32
    cases.push_back({At("NUL"), "Not a regular file (a character device)"}); // in any folder
#else
    // A plain blocking open of a FIFO for reading waits until a writer appears, so an engine that
    // opened it that way would hang the test here.
    ASSERT_EQ(::mkfifo(At("fifo.vsk").c_str(), 0644), 0);
    cases.push_back({At("fifo.vsk"), "Not a regular file (a FIFO)"}); // at once, no waiting
#endif
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        // Set again for each path, since the failed read before it has emptied the list and the
        // count.
        m_engine.m_pieces = {"old.001"};
        m_engine.m_nPieceCount = 1;
        m_engine.m_strStoredName = "earlier";
        m_engine.m_strDescriptionName = "missing.vsk";
        EXPECT_EQ(m_engine.ReadDescription(path), EngineResult::OpenFailed);
        EXPECT_EQ(m_boxes.Take(), std::vector<ShownBox>{OpenError(reason)});
        EXPECT_EQ(m_engine.m_strOpenedPath, "");
        EXPECT_EQ(m_engine.m_nPieceCount, 0u);
        EXPECT_TRUE(m_engine.m_pieces.empty());
        EXPECT_EQ(m_engine.m_strStoredName, "earlier");
        EXPECT_EQ(m_engine.m_nMode, EngineMode::Unpack);
    }
}

// The folder is dropped and the last extension gives way to the number, so "photos.tar.gz" becomes
// "photos.tar.001". A dot in a folder name does not count, and neither does one that begins the
// name: ".vsk" is kept whole as ".vsk.001".
TEST_F(DescriptionReadTest, PieceNamesFollowTheDescriptionName) {
    struct Case {
        std::string descriptionName;
        std::string firstPiece;
    };
    const Case cases[] = {
        {"photos.vsk", "photos.001"},
        {At("photos.vsk"), "photos.001"},
        {"/arch/photos.vsk", "photos.001"},
        {"photos", "photos.001"},
        {"photos.tar.gz", "photos.tar.001"},
        {".vsk", ".vsk.001"},
        {"/my.dir/photos", "photos.001"},
        {"/arch/.vsk", ".vsk.001"},
        {"a.", "a.001"},
    };
    // A thousand pieces take the numbering past three digits. The one file serves all rows,
    // because only the description name changes the result.
    Write("set.vsk", Text("1", "1000", "n"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptionName);
        m_engine.m_strDescriptionName = c.descriptionName;
        ASSERT_EQ(m_engine.ReadDescription(At("set.vsk")), EngineResult::Ok);
        ASSERT_EQ(m_engine.m_pieces.size(), 1000u);
        // Cuts off the "001" and keeps the dot: "photos.001" gives "photos.".
        const std::string base = c.firstPiece.substr(0, c.firstPiece.size() - 3);
        EXPECT_EQ(m_engine.m_pieces[0], c.firstPiece);
        // Numbers start at 1, so index 98 is piece 099 and index 999 is piece 1000, which grows to
        // four digits instead of being cut.
        EXPECT_EQ(m_engine.m_pieces[98], base + "099");
        EXPECT_EQ(m_engine.m_pieces[998], base + "999");
        EXPECT_EQ(m_engine.m_pieces[999], base + "1000");
    }
}

// Two reads on one engine, the longer list first: names left over from the first read would show
// up beside "one.001".
TEST_F(DescriptionReadTest, ReadingStartsFromAnEmptyList) {
    Write("two.vsk", Binary(1, 2, "x"));
    Write("one.vsk", Binary(1, 1, "y"));
    m_engine.m_strDescriptionName = "two.vsk";
    ASSERT_EQ(m_engine.ReadDescription(At("two.vsk")), EngineResult::Ok);
    m_engine.m_strDescriptionName = "one.vsk";
    ASSERT_EQ(m_engine.ReadDescription(At("one.vsk")), EngineResult::Ok);
    EXPECT_EQ(m_engine.m_pieces, std::vector<std::string>{"one.001"});
    EXPECT_EQ(m_engine.m_strOpenedPath, At("one.vsk"));
}
