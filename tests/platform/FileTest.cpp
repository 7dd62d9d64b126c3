#include "platform/File.h"
#include "platform/FileError.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using platform::File;
using platform::FileError;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

std::string ReadAll(File& file, std::size_t chunk) {
    std::string all;
    std::string buffer(chunk, '\0');
    while (std::size_t n = file.Read(buffer.data(), chunk)) {
        all.append(buffer.data(), n);
    }
    return all;
}

} // namespace

TEST(FileTest, NewObjectIsClosedAndClosingAClosedObjectDoesNothing) {
    File file;
    EXPECT_FALSE(file.IsOpen());
    file.Close();
    file.Close();
    EXPECT_FALSE(file.IsOpen());
}

TEST(FileTest, OpenReadsAnExistingFileInChunksWithLengthAndSeek) {
    TempDir dir;
    const std::string path = dir / "data.bin";
    const std::string bytes = testing_support::PatternBytes(10000);
    WriteBytes(path, bytes);

    File file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetPath(), path);
    EXPECT_EQ(file.GetLength(), 10000u);
    EXPECT_EQ(ReadAll(file, 4096), bytes); // reads of 4096, 4096, 1808, then 0
    EXPECT_EQ(file.Read(nullptr, 0), 0u);

    file.SeekToBegin();
    char first[3];
    ASSERT_EQ(file.Read(first, 3), 3u);
    EXPECT_EQ(std::string(first, 3), bytes.substr(0, 3));
    file.Close();
    EXPECT_FALSE(file.IsOpen());
}

TEST(FileTest, OpenOfAMissingFileOrADirectoryFailsAndLeavesTheObjectClosed) {
    TempDir dir;
    WriteBytes(dir / "present", "abc");
    for (const std::string& bad : {dir / "missing", dir.Path(), std::string()}) {
        SCOPED_TRACE(bad);
        File file;
        ASSERT_TRUE(file.Open(dir / "present"));
        EXPECT_FALSE(file.Open(bad));
        EXPECT_FALSE(file.IsOpen()); // the earlier file was closed first
        EXPECT_FALSE(file.Create(dir.Path()));
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST(FileTest, CreateReplacesAnExistingFileAndWritesBytesUnchanged) {
    TempDir dir;
    const std::string path = dir / "out.bin";
    WriteBytes(path, std::string(5000, 'x'));

    File file;
    ASSERT_TRUE(file.Create(path));
    EXPECT_EQ(file.GetLength(), 0u);
    const std::string bytes("a\r\nb\0c\n", 7);
    file.Write(bytes.data(), bytes.size());
    EXPECT_EQ(file.GetLength(), 7u);
    file.Close();
    EXPECT_EQ(ReadBytes(path), bytes);
}

TEST(FileTest, ReopeningClosesTheEarlierFileFirst) {
    TempDir dir;
    WriteBytes(dir / "a", "first");
    WriteBytes(dir / "b", "second file");

    File file;
    ASSERT_TRUE(file.Create(dir / "c"));
    file.Write("written", 7);
    ASSERT_TRUE(file.Open(dir / "b"));
    EXPECT_EQ(file.GetPath(), dir / "b");
    EXPECT_EQ(file.GetLength(), 11u);
    EXPECT_EQ(ReadAll(file, 64), "second file");
    EXPECT_EQ(ReadBytes(dir / "c"), "written");

    ASSERT_TRUE(file.Open(dir / "a"));
    EXPECT_EQ(ReadAll(file, 2), "first");
}

TEST(FileTest, WriteToAFullDeviceThrowsFileErrorWithPathAndReason) {
    File file;
    ASSERT_TRUE(file.Create("/dev/full"));
    char byte = 'x';
    try {
        file.Write(&byte, 1);
        FAIL() << "a write to /dev/full succeeded";
    } catch (const FileError& error) {
        EXPECT_EQ(error.Path(), "/dev/full");
        EXPECT_EQ(error.Reason(), "No space left on device");
        EXPECT_STREQ(error.what(), "/dev/full: No space left on device");
    }
    EXPECT_TRUE(file.IsOpen()); // the failure leaves the file as it found it
    file.Close();
}

TEST(FileTest, FileErrorIsARuntimeErrorBuiltFromErrno) {
    FileError error = FileError::FromErrno("/some/path", ENOENT);
    EXPECT_EQ(error.Path(), "/some/path");
    EXPECT_EQ(error.Reason(), "No such file or directory");
    const std::runtime_error& base = error;
    EXPECT_STREQ(base.what(), "/some/path: No such file or directory");
}
