#include "engine/HashingCopy.h"
#include "platform/FileError.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

std::string DigestOf(const std::string& bytes) {
    platform::Sha256 hash;
    hash.Add(bytes.data(), bytes.size());
    return hash.HexDigest();
}

class HashingCopyTest : public ::testing::Test {
protected:
    // Copies count bytes of source from offset through a buffer of the given
    // size into a new file; gives what the copy says and leaves the file's
    // bytes in m_copied.
    engine::HashingCopy::Result Copy(const std::string& source, std::size_t offset,
                                     std::size_t bufferSize, std::uint64_t count) {
        testing_support::WriteBytes(m_dir / "source", source);
        platform::File in;
        platform::File out;
        EXPECT_TRUE(in.Open(m_dir / "source"));
        in.SeekTo(offset);
        EXPECT_TRUE(out.Create(m_dir / "copy"));
        std::string buffer(bufferSize, '\0');
        const auto result =
            m_copy.Copy(in, out, buffer.data(), buffer.size(), count, m_stop, m_piece, m_whole);
        EXPECT_TRUE(out.Commit(true, false));
        m_copied = testing_support::ReadBytes(m_dir / "copy");
        return result;
    }

    testing_support::TempDir m_dir;
    engine::HashingCopy m_copy;
    std::atomic<std::int32_t> m_stop{0};
    platform::Sha256 m_piece;
    platform::Sha256 m_whole;
    std::string m_copied;
};

// Every byte arrives once and in order in the file and in both hashes,
// whatever the buffer's size against the parts it is cut into; the whole
// hash goes on from what it held, the piece hash holds only this copy.
TEST_F(HashingCopyTest, CopiesAndHashesEveryByteInOrder) {
    const std::size_t part = engine::HashingCopy::kPartBytes;
    const std::string before = "the pieces before this one";
    struct Case {
        std::size_t length;
        std::size_t buffer;
    } cases[] = {
        {1, 1},
        {1000, 1},
        {1000, 2},
        {1000, 3},
        {part, part},
        {3 * part + 17, part + 1},
        {3 * part + 17, 2 * part},
        {5 * part, 64 * part},
        {9 * part + 5, 4 * part - 3},
        {0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length) + ", buffer " + std::to_string(c.buffer));
        const std::string bytes = RandomBytes(c.length, static_cast<unsigned>(c.length + c.buffer));
        m_piece = platform::Sha256();
        m_whole = platform::Sha256();
        m_whole.Add(before.data(), before.size());
        const auto result = Copy(bytes, 0, c.buffer, c.length);
        EXPECT_EQ(result.copied, c.length);
        EXPECT_FALSE(result.stopped);
        EXPECT_EQ(m_copied, bytes);
        EXPECT_EQ(m_piece.HexDigest(), DigestOf(bytes));
        EXPECT_EQ(m_whole.HexDigest(), DigestOf(before + bytes));
    }
}

// A piece is count bytes from where the source stands; a source that ends
// first gives what it had, and the caller decides what that means.
TEST_F(HashingCopyTest, StopsAtTheCountOrWhereTheSourceEnds) {
    const std::string bytes = RandomBytes(700'000, 7);
    auto result = Copy(bytes, 100'000, 300'000, 400'000);
    EXPECT_EQ(result.copied, 400'000u);
    EXPECT_EQ(m_copied, bytes.substr(100'000, 400'000));
    EXPECT_EQ(m_piece.HexDigest(), DigestOf(bytes.substr(100'000, 400'000)));

    m_piece = platform::Sha256();
    result = Copy(bytes, 600'000, 300'000, 400'000);
    EXPECT_EQ(result.copied, 100'000u);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(m_copied, bytes.substr(600'000));
    EXPECT_EQ(m_piece.HexDigest(), DigestOf(bytes.substr(600'000)));
}

TEST_F(HashingCopyTest, AStopAskedForCopiesNothingMore) {
    m_stop = 1;
    const auto result = Copy(RandomBytes(1'000'000, 3), 0, 300'000, 1'000'000);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.copied, 0u);
    EXPECT_EQ(m_copied, "");
    EXPECT_EQ(m_piece.HexDigest(), DigestOf(""));
}

// A write that fails ends the copy with the file's error; the threads are done
// with the buffer by then (it is freed right after), the hashes hold what was
// written, and the next copy works as ever.
TEST_F(HashingCopyTest, AFailedWriteLeavesTheThreadsReadyForTheNextCopy) {
    const std::string bytes = RandomBytes(1'000'000, 5);
    testing_support::WriteBytes(m_dir / "source", bytes);
    platform::File in;
    platform::File readOnly;
    ASSERT_TRUE(in.Open(m_dir / "source"));
    ASSERT_TRUE(readOnly.Open(m_dir / "source")); // writing to it fails
    {
        std::string buffer(600'000, '\0');
        EXPECT_THROW(m_copy.Copy(in, readOnly, buffer.data(), buffer.size(), bytes.size(), m_stop,
                                 m_piece, m_whole),
                     platform::FileError);
    }
    EXPECT_EQ(m_piece.HexDigest(), DigestOf(""));
    EXPECT_EQ(testing_support::ReadBytes(m_dir / "source"), bytes);

    m_piece = platform::Sha256();
    m_whole = platform::Sha256();
    const auto result = Copy(bytes, 0, 600'000, bytes.size());
    EXPECT_EQ(result.copied, bytes.size());
    EXPECT_EQ(m_copied, bytes);
    EXPECT_EQ(m_whole.HexDigest(), DigestOf(bytes));
}

} // namespace
