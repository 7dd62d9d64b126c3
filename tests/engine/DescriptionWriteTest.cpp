// What WriteDescription puts in the .vsk file, byte for byte, and reading it back.
#include "engine/PieceNames.h"
#include "platform/FileError.h"
#include "tests/engine/EngineTest.h"
#include "tests/platform/SmallDisk.h"

using testing_support::PatternBytes;

namespace {

// The length is given because the bytes contain zeros; without it the string would end before the
// first one, after 7 bytes. 0A 00 is the length of "report.doc", low byte first.
const std::string kBinaryReport3 = std::string("VESK\x01\x01\x03\x00\x0A\x00", 10) + "report.doc";
const std::string kTextReport3 = "TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=3\r\nreport.doc\r\n\r\n";

} // namespace

class DescriptionWriteTest : public EngineTest {
protected:
    // Packs 2,500 bytes named report.doc into 3 pieces of 1,000 and writes the description.
    void PackReportInThreePieces(DescriptionFormat format) {
        // 2,500 bytes at 1,000 a piece make two full pieces and one of 500.
        Write("report.doc", PatternBytes(2500));
        m_engine.m_nFormat = format;
        m_engine.m_bIncludeDescription = 0;
        // A failed ASSERT here leaves only this helper; the test that called it carries on with
        // its own checks.
        ASSERT_EQ(BeginPackInto("report.doc", 1000), EngineResult::Ok);
        ASSERT_EQ(PackRest(), NextPiecesThenFinished(3));
        ASSERT_EQ(m_engine.WriteDescription(), EngineResult::Ok);
    }
};

TEST_F(DescriptionWriteTest, BinaryFormByteForByte) {
    PackReportInThreePieces(DescriptionFormat::Binary);
    EXPECT_EQ(Read("photos.vsk"), kBinaryReport3); // 56 45 53 4B 01 01 03 00 0A 00 "report.doc"
    EXPECT_EQ(Listing(), (std::vector<std::string>{"photos.001", "photos.002", "photos.003",
                                                   "photos.vsk", "report.doc"}));
}

TEST_F(DescriptionWriteTest, TextFormByteForByte) {
    PackReportInThreePieces(DescriptionFormat::Text);
    EXPECT_EQ(Read("photos.vsk"), kTextReport3);
    // The fixed lines take 10, 7, 10 and 9 bytes and the two line ends after the name 4, together
    // 40; the name adds 10.
    EXPECT_EQ(Read("photos.vsk").size(), 40u + 10u);
}

TEST_F(DescriptionWriteTest, CountsAndNamesAreEncodedInBothForms) {
    struct Case {
        DescriptionFormat format;
        std::uint32_t count;
        std::string name;
        std::string bytes;
    };
    const std::string name300(300, 'n');
    // The count 0x1234 is written as 34 12 and the name length 300, which is 0x012C, as 2C 01. "a
    // b" is a literal of its own because the letter a is a hex digit and would otherwise be read
    // as part of the \x00 before it.
    const Case cases[] = {
        {DescriptionFormat::Binary, 0, "", std::string("VESK\x01\x01\x00\x00\x00\x00", 10)},
        {DescriptionFormat::Binary, 65535, "a b",
         std::string("VESK\x01\x01\xFF\xFF\x03\x00", 10) + "a b"},
        {DescriptionFormat::Binary, 0x1234, name300,
         std::string("VESK\x01\x01\x34\x12\x2C\x01", 10) + name300},
        {DescriptionFormat::Text, 0, "x", "TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=0\r\nx\r\n\r\n"},
        {DescriptionFormat::Text, 1000, "big.iso",
         "TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=1000\r\nbig.iso\r\n\r\n"},
    };
    m_engine.m_bReplaceExisting = 1; // each case writes over the one before
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        m_engine.m_nFormat = c.format;
        // The fields are filled by hand and nothing is packed, since WriteDescription needs only
        // the path, the name, the count and the format.
        m_engine.m_strDescriptionPath = At("set.vsk");
        m_engine.m_strSourceName = c.name;
        m_engine.m_nPieceCount = c.count;
        EXPECT_EQ(m_engine.WriteDescription(), EngineResult::Ok);
        EXPECT_EQ(Read("set.vsk"), c.bytes);
        EXPECT_FALSE(m_engine.m_fileDescription.IsOpen());
    }
    // The counts above had no pieces behind them, so the engine goes back to 0 before the fixture
    // tears down.
    m_engine.m_nPieceCount = 0;
}

TEST_F(DescriptionWriteTest, AnExistingDescriptionIsAskedAboutAndGoesBeforeTheFirstPiece) {
    Write("photos.vsk", std::string(5000, 'z'));
    Write("report.doc", PatternBytes(2500));
    m_engine.m_bIncludeDescription = 0;
    ASSERT_EQ(BeginPackInto("report.doc", 1000), EngineResult::Ok);
    // BeginPack accepts the job; the question comes with the first piece, before any source byte
    // is read or any piece created.
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::ReplacesFile);
    EXPECT_EQ(m_engine.m_strFailurePath, At("photos.vsk"));
    EXPECT_EQ(m_engine.m_nBytesRead, 0u);
    EXPECT_EQ(Read("photos.vsk"), std::string(5000, 'z'));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"photos.vsk", "report.doc"}));

    // Agreed: the old description goes at once, so it never lists the new pieces.
    m_engine.m_bReplaceExisting = 1;
    // The refused call is simply made again after the consent, without a new BeginPack, and it
    // packs the first piece.
    EXPECT_EQ(m_engine.PackNextPiece(), EngineResult::NextPiece);
    EXPECT_FALSE(Exists("photos.vsk"));
    // One piece is already done, so two results remain instead of three.
    EXPECT_EQ(PackRest(),
              (std::vector<EngineResult>{EngineResult::NextPiece, EngineResult::Finished}));
    ASSERT_EQ(m_engine.WriteDescription(), EngineResult::Ok);
    EXPECT_EQ(Read("photos.vsk"), kBinaryReport3);
}

TEST_F(DescriptionWriteTest, ADescriptionThatAppearedDuringTheRunIsNotReplacedUnasked) {
    Write("report.doc", PatternBytes(2500));
    m_engine.m_bIncludeDescription = 0;
    ASSERT_EQ(BeginPackInto("report.doc", 1000), EngineResult::Ok);
    ASSERT_EQ(PackRest(), NextPiecesThenFinished(3));
    // Put there after the last piece, when the check made before the first piece is long past, so
    // WriteDescription has to look for itself.
    Write("photos.vsk", "someone else's");
    // Asked about before anything is written, as a piece in the way is.
    EXPECT_EQ(m_engine.WriteDescription(), EngineResult::ReplacesFile);
    EXPECT_EQ(m_engine.m_strFailurePath, At("photos.vsk"));
    EXPECT_EQ(m_engine.m_strFailureReason, "File exists");
    EXPECT_EQ(Read("photos.vsk"), "someone else's");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"photos.001", "photos.002", "photos.003",
                                                   "photos.vsk", "report.doc"}));
    // The refusal keeps the finished run intact: with consent given, the same call succeeds and no
    // piece is packed again.
    m_engine.m_bReplaceExisting = 1;
    ASSERT_EQ(m_engine.WriteDescription(), EngineResult::Ok);
    EXPECT_EQ(Read("photos.vsk"), kBinaryReport3);
}

TEST_F(DescriptionWriteTest, WriteThenReadGivesTheSameArchiveInBothForms) {
    struct Case {
        DescriptionFormat format;
        std::uint32_t count;
        std::string name;
        std::string nameReadBack;
    };
    const std::string name120(120, 'q');
    const Case cases[] = {
        {DescriptionFormat::Binary, 3, "report.doc", "report.doc"},
        {DescriptionFormat::Text, 3, "report.doc", "report.doc"},
        {DescriptionFormat::Binary, 1000, "holiday photos.tar", "holiday photos.tar"},
        {DescriptionFormat::Text, 1000, "holiday photos.tar", "holiday photos.tar"},
        {DescriptionFormat::Binary, 1, name120, name120},
        {DescriptionFormat::Text, 1, name120, name120.substr(0, 99)}, // text lines hold 99
        {DescriptionFormat::Binary, 65535, "max", "max"},
        {DescriptionFormat::Text, 65535, "max", "max"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.format) << " " << c.count);
        CArchiveEngine writer;
        writer.m_nFormat = c.format;
        writer.m_strDescriptionPath = At("round.vsk");
        writer.m_bReplaceExisting = 1; // each case writes over the one before
        writer.m_strSourceName = c.name;
        // No piece files exist in this test; neither writing nor reading a description looks for
        // them.
        writer.m_nPieceCount = c.count;
        ASSERT_EQ(writer.WriteDescription(), EngineResult::Ok);

        CArchiveEngine reader;
        // The reader starts with the opposite format, so a match afterwards can only have come
        // from the file.
        reader.m_nFormat = c.format == DescriptionFormat::Text ? DescriptionFormat::Binary
                                                               : DescriptionFormat::Text;
        reader.m_strDescriptionName = "round.vsk";
        ASSERT_EQ(reader.ReadDescription(At("round.vsk")), EngineResult::Ok);
        EXPECT_EQ(reader.m_nFormat, c.format);
        EXPECT_EQ(reader.m_nPieceCount, c.count);
        EXPECT_EQ(reader.m_strStoredName, c.nameReadBack);
        // Every count in the table is at least 1, so once the size is right front() and back() are
        // valid.
        ASSERT_EQ(reader.m_pieces.size(), c.count);
        EXPECT_EQ(reader.m_pieces.front(), "round.001");
        EXPECT_EQ(reader.m_pieces.back(), "round." + engine::FormatPieceNumber(c.count));
    }
}

TEST_F(DescriptionWriteTest, ADescriptionThatCannotBeCreatedIsRefusedAndNothingIsWritten) {
    MakeFolder("folder.vsk");
    // Consent is given beforehand to show that it covers files only: the folder is still refused.
    m_engine.m_bReplaceExisting = 1;
    const std::pair<std::string, EngineResult> cases[] = {
        {At("no-such-dir/photos.vsk"), EngineResult::CreateFailed},
        {At("folder.vsk"), EngineResult::NotAFile}, // never replaced, whatever was agreed
    };
    for (const auto& [path, result] : cases) {
        SCOPED_TRACE(path);
        m_engine.m_strDescriptionPath = path;
        m_engine.m_strSourceName = "report.doc";
        EXPECT_EQ(m_engine.WriteDescription(), result);
        EXPECT_FALSE(m_engine.m_fileDescription.IsOpen());
    }
    // The missing folder was not created and the existing one was not removed.
    EXPECT_EQ(Listing(), std::vector<std::string>{"folder.vsk"});
}

TEST_F(DescriptionWriteTest, AFullDiskGivesDiskFullAndLeavesNoFile) {
    testing_support::SmallDisk disk(16);
    if (!disk.Mounted()) {
        GTEST_SKIP() << testing_support::SmallDisk::kWhyNot;
    }
    // Takes up the disk's whole space, so the description has no room even at its few dozen bytes.
    testing_support::WriteBytes(disk / "filler", std::string(16 * 1024, 'f'));
    for (auto format : {DescriptionFormat::Binary, DescriptionFormat::Text}) {
        m_engine.m_nFormat = format;
        m_engine.m_strDescriptionPath = disk / "photos.vsk";
        m_engine.m_strSourceName = "report.doc";
        // No consent to replace is set, so a file left by the binary round would make the text
        // round end in ReplacesFile.
        EXPECT_EQ(m_engine.WriteDescription(), EngineResult::DiskFull);
        EXPECT_EQ(m_engine.m_bDiskRemoved, 0);
        EXPECT_EQ(m_engine.m_strFailurePath, disk / "photos.vsk");
        EXPECT_EQ(m_engine.m_strFailureReason, "No space left on device");
        EXPECT_FALSE(m_engine.m_fileDescription.IsOpen());
        // The first entry is the filler and the count below is 1, which together show that no
        // partly written description stayed behind.
        EXPECT_EQ(std::filesystem::directory_iterator(disk.Path())->path().filename(), "filler");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.Path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}
