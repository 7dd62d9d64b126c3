/*
 * Checks how LineReader cuts a file into lines, by line endings, by a limit on length and across a
 * long file. The tests hand their bytes to LinesOf, which writes them to a temporary file, reads
 * until ReadLine returns false and gives back the lines for comparison.
 */
#include "platform/LineReader.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::TempDir;

namespace {

// Every line the reader gives for bytes, with at most maxChars characters each,
// until ReadLine reports the end.
std::vector<std::string> LinesOf(const std::string& bytes, std::size_t maxChars = 99) {
    TempDir dir;
    testing_support::WriteBytes(dir / "lines.txt", bytes);
    platform::File file;
    EXPECT_TRUE(file.Open(dir / "lines.txt"));
    platform::LineReader reader(file);
    std::vector<std::string> lines;
    // Starts with text in it, so that even for an empty file the check for "" below shows that
    // ReadLine cleared it.
    std::string line = "junk";
    while (reader.ReadLine(line, maxChars)) {
        lines.push_back(line);
    }
    EXPECT_EQ(line, ""); // the missing line at the end reads as empty
    EXPECT_FALSE(reader.ReadLine(line, maxChars));
    EXPECT_EQ(line, "");
    return lines;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(LineReaderTest, LineEndings) {
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    };
    // A CR ends the line and swallows one more character. In "a\n\rbc\n" the LF ends "a", the CR
    // ends an empty line and takes the "b", and "c" is left.
    const Case cases[] = {
        {"empty file", "", {}},
        {"LF", "one\ntwo\n", {"one", "two"}},
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"last line without terminator", "one\r\ntwo", {"one", "two"}},
        {"empty lines", "\r\n\r\nx", {"", "", "x"}},
        {"CR takes the next character whatever it is", "abc\rXdef\r\n", {"abc", "def"}},
        {"CR at the end of the file", "abc\r", {"abc"}},
        {"CR right after LF ends an empty line", "a\n\rbc\n", {"a", "", "c"}},
        {"other bytes pass unchanged", std::string("t\0b\tz\n", 6), {std::string("t\0b\tz", 5)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LinesOf(c.bytes), c.lines);
    }
}

TEST(LineReaderTest, LongLinesAreCutAndTheRestIsTheNextLine) {
    const std::string a99(99, 'a');
    const std::string b120(120, 'b');
    // A line of exactly the limit keeps its terminator; one longer goes on as the next line.
    EXPECT_EQ(LinesOf(a99 + "\r\nnext\r\n"), (Lines{a99, "next"}));
    EXPECT_EQ(LinesOf(a99 + "\nnext\n"), (Lines{a99, "next"}));
    // 120 characters give 99 and then 21; the terminator ends the second part and adds no empty
    // line.
    EXPECT_EQ(LinesOf(b120 + "\r\nnext\r\n"), (Lines{b120.substr(0, 99), b120.substr(99), "next"}));
    EXPECT_EQ(LinesOf(std::string(250, 'c')),
              (Lines{std::string(99, 'c'), std::string(99, 'c'), std::string(52, 'c')}));
    EXPECT_EQ(LinesOf("abcdefgh\n", 3), (Lines{"abc", "def", "gh"}));
}

// The 2000 lines come to 34890 bytes, so a smaller buffer has to be refilled on the way, perhaps
// inside a line or between CR and LF.
TEST(LineReaderTest, LinesAcrossTheReadersBufferAreWhole) {
    std::string bytes;
    Lines expected;
    for (int i = 0; i < 2000; ++i) {
        expected.push_back("line number " + std::to_string(i));
        bytes += expected.back() + "\r\n";
    }
    EXPECT_EQ(LinesOf(bytes), expected);
}
