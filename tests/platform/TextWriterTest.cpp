/*
 * Checks that text written through a TextWriter reaches the committed file byte for byte, both in
 * short pieces and in one long run.
 */
#include "platform/TextWriter.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

using testing_support::ReadBytes;
using testing_support::TempDir;

TEST(TextWriterTest, WritesCharactersUnchangedAndOnlyWhatItIsGiven) {
    TempDir dir;
    platform::File file;
    ASSERT_TRUE(file.Create(dir / "text"));
    {
        platform::TextWriter writer(file);
        writer.WriteString("TEXTVESK\r\n");
        writer.WriteString("bare\nlf");
        // The length is given because a plain literal would end at its NUL.
        writer.WriteString(std::string_view("\0\r", 2));
        writer.WriteString("");
        // The writer is closed before the file is committed, so that text it still buffers is in
        // the file.
        writer.Close();
    }
    ASSERT_TRUE(file.Commit(false, false));
    // 10 + 7 + 2 + 0 bytes make 19.
    EXPECT_EQ(ReadBytes(dir / "text"), std::string("TEXTVESK\r\nbare\nlf\0\r", 19));
}

TEST(TextWriterTest, LongTextPassesThroughItsBufferWhole) {
    TempDir dir;
    const std::string big = testing_support::PatternBytes(10000);
    platform::File file;
    ASSERT_TRUE(file.Create(dir / "big"));
    platform::TextWriter writer(file);
    writer.WriteString("head");
    writer.WriteString(big);
    writer.WriteString("tail");
    writer.Close();
    writer.Close(); // nothing left to write
    ASSERT_TRUE(file.Commit(false, false));
    EXPECT_EQ(ReadBytes(dir / "big"), "head" + big + "tail");
}
