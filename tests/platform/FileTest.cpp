#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/Path.h"
#include "platform/TemporaryFiles.h"
#include "tests/platform/SmallDisk.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <string>
#include <sys/stat.h>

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

// The names in a folder, sorted.
std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(FileTest, ACreatedFileTakesItsNameOnlyWhenCommitted) {
    TempDir dir;
    const std::string path = dir / "out.bin";
    WriteBytes(path, std::string(5000, 'x'));

    File file;
    ASSERT_TRUE(file.Create(path));
    EXPECT_EQ(file.GetPath(), path);
    EXPECT_EQ(file.GetLength(), 0u);
    const std::string bytes("a\r\nb\0c\n", 7);
    file.Write(bytes.data(), bytes.size());
    EXPECT_EQ(file.GetLength(), 7u);
    // Until then the file it replaces is whole, and the new one has a name of its own.
    EXPECT_EQ(ReadBytes(path), std::string(5000, 'x'));
    const std::vector<std::string> names = Listing(dir.Path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".out.bin.vesk-partial-", 0), 0u) << names[0];
    EXPECT_EQ(names[0].size(), std::string(".out.bin.vesk-partial-").size() + 6);
    EXPECT_EQ(dir / names[0], file.GetTemporaryPath());

    ASSERT_TRUE(file.Commit(/*replaceExisting=*/true, /*flush=*/true));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"out.bin"});
}

TEST(FileTest, AFileNotCommittedIsRemovedAndTheOldOneKept) {
    TempDir dir;
    WriteBytes(dir / "kept", "old bytes");
    {
        File closed;
        ASSERT_TRUE(closed.Create(dir / "kept"));
        closed.Write("new", 3);
        closed.Close();
        File destroyed;
        ASSERT_TRUE(destroyed.Create(dir / "fresh"));
        destroyed.Write("new", 3);
        File reopened;
        ASSERT_TRUE(reopened.Create(dir / "other"));
        ASSERT_TRUE(reopened.Open(dir / "kept")); // the created file goes first
    }
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"kept"});
    EXPECT_EQ(ReadBytes(dir / "kept"), "old bytes");
}

TEST(FileTest, ReopeningClosesTheEarlierFileFirst) {
    TempDir dir;
    WriteBytes(dir / "a", "first");
    WriteBytes(dir / "b", "second file");

    File file;
    ASSERT_TRUE(file.Open(dir / "b"));
    EXPECT_EQ(file.GetPath(), dir / "b");
    EXPECT_EQ(file.GetLength(), 11u);
    EXPECT_EQ(ReadAll(file, 64), "second file");
    ASSERT_TRUE(file.Open(dir / "a"));
    EXPECT_EQ(file.GetPath(), dir / "a");
    EXPECT_EQ(ReadAll(file, 2), "first");
}

TEST(FileTest, CommitReplacesOnlyWhenAllowedAndNeverFollowsALink) {
    TempDir dir;
    WriteBytes(dir / "target.txt", "the link's target");
    std::filesystem::create_symlink(dir / "target.txt", dir / "link");
    WriteBytes(dir / "taken", "appeared meanwhile");

    File file;
    ASSERT_TRUE(file.Create(dir / "taken"));
    file.Write("new", 3);
    EXPECT_FALSE(file.Commit(/*replaceExisting=*/false, false));
    EXPECT_EQ(file.FailureReason(),
              "Another file took this name while it was being written; that file was left as "
              "it is");
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(dir / "taken"), "appeared meanwhile");

    ASSERT_TRUE(file.Create(dir / "link"));
    file.Write("new", 3);
    ASSERT_TRUE(file.Commit(/*replaceExisting=*/true, false));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "link"));
    EXPECT_EQ(ReadBytes(dir / "link"), "new");
    EXPECT_EQ(ReadBytes(dir / "target.txt"), "the link's target");
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"link", "taken", "target.txt"}));
}

TEST(FileTest, ANewFileHasTheUsualModeAndAReplacedOneKeepsItsOwn) {
    TempDir dir;
    const mode_t mask = ::umask(022);
    WriteBytes(dir / "private", "old");
    ::chmod((dir / "private").c_str(), 0600);
    for (const char* name : {"private", "new"}) {
        File file;
        ASSERT_TRUE(file.Create(dir / name));
        ASSERT_TRUE(file.Commit(true, false));
    }
    ::umask(mask);
    EXPECT_EQ(ModeOf(dir / "private"), 0600u);
    EXPECT_EQ(ModeOf(dir / "new"), 0644u);
}

TEST(FileTest, OnlyRegularFilesAreOpenedOrReplaced) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
    struct Case {
        std::string name;
        std::string openReason;
        std::string createReason;
    };
    const Case cases[] = {
        {"fifo", "Not a regular file (a FIFO)",
         "Not a regular file (a FIFO); only a file or a link is replaced"},
        {"folder", "Is a directory",
         "Not a regular file (a folder); only a file or a link is replaced"},
        {"missing", "No such file or directory", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        File file;
        EXPECT_FALSE(file.Open(dir / c.name)); // a FIFO without a writer does not block
        EXPECT_EQ(file.FailureReason(), c.openReason);
        EXPECT_EQ(file.FailureWasMissing(), c.name == "missing");
        if (!c.createReason.empty()) {
            EXPECT_FALSE(file.Create(dir / c.name));
            EXPECT_EQ(file.FailureReason(), c.createReason);
        }
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"fifo", "folder"}));
    File file;
    EXPECT_FALSE(file.Create(dir / "no-such-folder/x"));
    EXPECT_EQ(file.FailureReason(), "No such file or directory");
}

TEST(FileTest, TemporaryNamesFitTheFileSystemAndTooLongNamesAreRefused) {
    TempDir dir;
    const std::string longest(255, 'n');
    File file;
    ASSERT_TRUE(file.Create(dir / longest));
    EXPECT_LE(platform::FileNameOf(file.GetTemporaryPath()).size(), 255u);
    file.Write("x", 1);
    ASSERT_TRUE(file.Commit(false, false));
    EXPECT_EQ(ReadBytes(dir / longest), "x");

    EXPECT_FALSE(file.Create(dir / (longest + "n")));
    EXPECT_EQ(file.FailureReason(), "File name too long");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{longest});
}

TEST(FileTest, AnInterruptRemovesTheTemporariesBeingWritten) {
    TempDir dir;
    File file;
    ASSERT_TRUE(file.Create(dir / "out.bin"));
    file.Write("partial", 7);
    EXPECT_EQ(Listing(dir.Path()).size(), 1u);
    platform::TemporaryFiles::RemoveAll(); // what the signal handler does
    EXPECT_TRUE(Listing(dir.Path()).empty());
    file.Close();
}

TEST(FileTest, AWriteToAFullDiskThrowsFileErrorWithPathAndReason) {
    testing_support::SmallDisk disk(16);
    if (!disk.Mounted()) {
        GTEST_SKIP() << testing_support::SmallDisk::kWhyNot;
    }
    File file;
    ASSERT_TRUE(file.Create(disk / "big"));
    const std::string block(4096, 'x');
    try {
        for (int i = 0; i < 64; ++i) {
            file.Write(block.data(), block.size());
        }
        FAIL() << "64 blocks went onto a disk of 16 KiB";
    } catch (const FileError& error) {
        EXPECT_EQ(error.Path(), disk / "big");
        EXPECT_EQ(error.Reason(), "No space left on device");
        EXPECT_EQ(std::string(error.what()), disk / "big" + ": No space left on device");
    }
    EXPECT_TRUE(file.IsOpen()); // the failure leaves the file as it found it
    file.Close();
    EXPECT_TRUE(Listing(disk.Path()).empty());
}

TEST(FileTest, FileErrorIsARuntimeErrorBuiltFromErrno) {
    FileError error = FileError::FromErrno("/some/path", ENOENT);
    EXPECT_EQ(error.Path(), "/some/path");
    EXPECT_EQ(error.Reason(), "No such file or directory");
    const std::runtime_error& base = error;
    EXPECT_STREQ(base.what(), "/some/path: No such file or directory");
}
