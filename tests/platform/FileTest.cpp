/*
 * Runs platform::File and FileError against real files and checks what is left on disk after each
 * step. Writing goes through Create, Write and Commit: the bytes go into a temporary in the
 * target's folder, and Commit gives that temporary the target's name. Closing, destroying or
 * reopening the object before a commit drops the temporary and leaves an existing target as it
 * was. Listing exposes a leftover temporary, while ReadBytes and ReadAll compare contents. Cases
 * that hold on one system only are chosen by _WIN32, and those that need a special disk or a huge
 * sparse file are skipped where it cannot be had.
 */
#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/Path.h"
#include "platform/TemporaryFiles.h"
#include "tests/platform/SmallDisk.h"
#include "tests/platform/SystemFacts.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <string>
#include <sys/stat.h>

using platform::File;
using platform::FileError;
using testing_support::PathOf;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::Utf8Of;
using testing_support::WriteBytes;

namespace {

// Reads from the current position until Read returns 0, which is how the end of the file is told.
// The last read may be shorter than chunk, so only the n bytes it delivered are appended. A chunk
// of 0 would end the loop at once.
std::string ReadAll(File& file, std::size_t chunk) {
    std::string all;
    std::string buffer(chunk, '\0');
    while (std::size_t n = file.Read(buffer.data(), chunk)) {
        all.append(buffer.data(), n);
    }
    return all;
}

} // namespace

// Close has to be harmless on an object that never held a file and when called twice, since
// callers and the destructor may both reach it.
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
    // 10000 is not a multiple of the 4096 used below, so the last read is a short one.
    const std::string bytes = testing_support::PatternBytes(10000);
    WriteBytes(path, bytes);

    File file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetPath(), path);
    EXPECT_EQ(file.GetLength(), 10000u);
    EXPECT_EQ(ReadAll(file, 4096), bytes); // reads of 4096, 4096, 1808, then 0
    // Asking for no bytes is allowed even with a null buffer, and gives 0.
    EXPECT_EQ(file.Read(nullptr, 0), 0u);

    // ReadAll left the position at the end of the file, where the next read would give 0 bytes.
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
    // The object holds an open file before each bad path is tried, so a failed Open must also let
    // go of the earlier file and not fall back to it.
    for (const std::string& bad : {dir / "missing", dir.Path(), std::string()}) {
        SCOPED_TRACE(bad);
        File file;
        ASSERT_TRUE(file.Open(dir / "present"));
        EXPECT_FALSE(file.Open(bad));
        EXPECT_FALSE(file.IsOpen()); // the earlier file was closed first
        // A folder cannot be the target of Create either, and this failure too leaves the object
        // closed.
        EXPECT_FALSE(file.Create(dir.Path()));
        EXPECT_FALSE(file.IsOpen());
    }
}

// The names in a folder, sorted.
std::vector<std::string> Listing(const std::string& dir) {
    // A directory iterator gives names in no set order; sorting them lets the tests compare with a
    // fixed list.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(dir))) {
        names.push_back(Utf8Of(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32
mode_t ModeOf(const std::string& path) {
    // lstat looks at the name itself and does not follow a link. The mask 07777 drops the file
    // type bits and keeps the permissions with the setuid, setgid and sticky bits.
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}
#endif

TEST(FileTest, ACreatedFileTakesItsNameOnlyWhenCommitted) {
    TempDir dir;
    const std::string path = dir / "out.bin";
    // The old content is far longer than the 7 new bytes, so any mixing of the two would show in
    // the comparisons.
    WriteBytes(path, std::string(5000, 'x'));

    File file;
    ASSERT_TRUE(file.Create(path));
    EXPECT_EQ(file.GetPath(), path);
    EXPECT_EQ(file.GetLength(), 0u);
    // The length is given because the text holds a NUL, at which a plain C string would end after
    // 4 bytes.
    const std::string bytes("a\r\nb\0c\n", 7);
    file.Write(bytes.data(), bytes.size());
    EXPECT_EQ(file.GetLength(), 7u);
    // Until then the file it replaces is whole, and the new one has a name of its own.
    EXPECT_EQ(ReadBytes(path), std::string(5000, 'x'));
    const std::vector<std::string> names = Listing(dir.Path());
    // The temporary sorts first because '.' comes before 'o' in byte order, so names[0] is the
    // temporary and names[1] is out.bin.
    ASSERT_EQ(names.size(), 2u);
    // rfind with position 0 can match only at the start, so this asks whether the name begins with
    // the prefix. The next check leaves exactly 6 characters after it.
    EXPECT_EQ(names[0].rfind(".out.bin.vesk-partial-", 0), 0u) << names[0];
    EXPECT_EQ(names[0].size(), std::string(".out.bin.vesk-partial-").size() + 6);
    EXPECT_EQ(dir / names[0], file.GetTemporaryPath());

    // Commit ends the use of the file: the object is closed, the old 5000 bytes are gone and the
    // temporary's name no longer exists.
    ASSERT_TRUE(file.Commit(/*replaceExisting=*/true, /*flush=*/true));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"out.bin"});
}

TEST(FileTest, AFileNotCommittedIsRemovedAndTheOldOneKept) {
    TempDir dir;
    // Three ways of giving up a created file follow: an explicit Close, the destructor at the end
    // of the block, and an Open on the same object. The block must end before the listing, since
    // one of them relies on the destructor.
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

TEST(FileTest, BytesGoThroughAsTheyAreToAFileAndToStandardOutput) {
    // Every byte value, and those a text mode would change or stop at:
    // LF, CR, CR LF, and 0x1A (the end of a text file to the C library on Windows).
    std::string bytes("\n\r\r\n\x1a\n\n\r", 8);
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    // The literal is split because a hex escape takes every hex digit after it: written as one,
    // "\x1aend" would read the 'e' as part of the escape.
    bytes += std::string("\x1a", 1) + "end\n";
    TempDir dir;

    File out;
    ASSERT_TRUE(out.Create(dir / "binary.bin"));
    out.Write(bytes.data(), bytes.size());
    EXPECT_EQ(out.GetLength(), bytes.size());
    ASSERT_TRUE(out.Commit(false, true));
    EXPECT_EQ(ReadBytes(dir / "binary.bin"), bytes);

    File in;
    ASSERT_TRUE(in.Open(dir / "binary.bin"));
    EXPECT_EQ(in.GetLength(), bytes.size());
    // The content is 8 + 256 + 5 = 269 bytes, so reads of 7 give 38 full chunks and a last one of
    // 3.
    EXPECT_EQ(ReadAll(in, 7), bytes);
    in.Close();

    {
        // Declared before the File, so the File is destroyed first, while the redirection still
        // stands. The block ends before stdout.bin is read back.
        const testing_support::StandardOutputTo redirected(dir / "stdout.bin");
        ASSERT_TRUE(redirected.Redirected());
        File standardOutput;
        ASSERT_TRUE(standardOutput.AttachStandardOutput());
        standardOutput.Write(bytes.data(), bytes.size());
        standardOutput.Sync();
        ASSERT_TRUE(standardOutput.Commit(false, true)); // nothing to commit
    }
    EXPECT_EQ(ReadBytes(dir / "stdout.bin"), bytes);
    // Standard output is written straight through, so no temporary or extra name appears beside
    // the two files.
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"binary.bin", "stdout.bin"}));
}

TEST(FileTest, AFileOfMoreThanFourGibibytesIsMeasuredAndReadToItsFarEnd) {
    TempDir dir;
    // 5 GiB and 3 bytes: cut to 32 bits, the length would be 1 GiB and 3 bytes.
    const std::uint64_t length = (std::uint64_t{5} << 30) + 3;
    // An empty answer means the file was made; otherwise it is the reason, and the test is
    // skipped, as a sparse file of this size cannot be had everywhere.
    const std::string whyNot = testing_support::MakeSparseFile(dir / "huge.img", length, "end");
    if (!whyNot.empty()) {
        GTEST_SKIP() << whyNot;
    }
    File file;
    ASSERT_TRUE(file.Open(dir / "huge.img"));
    EXPECT_EQ(file.GetLength(), length);
    char buffer[16] = {};
    // The last 3 bytes are "end", so starting 5 before the end takes in 2 zero bytes of the hole
    // first. The buffer has room for 16, and Read returns the 5 that exist.
    file.SeekTo(length - 5);
    ASSERT_EQ(file.Read(buffer, sizeof buffer), 5u); // from 5 bytes before the end, to the end
    EXPECT_EQ(std::string(buffer, 5), std::string("\0\0end", 5));
    // 4 GiB is the first offset that does not fit in 32 bits. It lies in the hole, which reads as
    // zeros.
    file.SeekTo(std::uint64_t{4} << 30);
    ASSERT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
    file.Close();

    // A created file cut back from beyond 4 GiB keeps exactly the length asked for.
    File created;
    ASSERT_TRUE(created.Create(dir / "cut.img"));
    // The file is still empty here, so TruncateTo makes it longer; the next call, to 10, makes it
    // shorter. It has to work in both directions.
    created.TruncateTo(length);
    EXPECT_EQ(created.GetLength(), length);
    created.TruncateTo(10);
    EXPECT_EQ(created.GetLength(), 10u);
    // The write must land at offset 10, right after the cut, not at the old far position: the
    // result is 10 zero bytes and the "x", 11 in all.
    created.Write("x", 1);
    ASSERT_TRUE(created.Commit(false, false));
    EXPECT_EQ(ReadBytes(dir / "cut.img"), std::string(10, '\0') + "x");
}

TEST(FileTest, NamesWithLettersBeyondAsciiAreCreatedCommittedAndOpened) {
    TempDir dir;
    const std::string name = "fotos-åäö-日本.bin";
    const std::string bytes = testing_support::PatternBytes(3000, 7);
    File out;
    ASSERT_TRUE(out.Create(dir / name));
    out.Write(bytes.data(), bytes.size());
    const std::vector<std::string> writing = Listing(dir.Path());
    // Only the temporary exists before the commit, since no file had the target's name.
    ASSERT_EQ(writing.size(), 1u);
    EXPECT_EQ(writing[0].rfind("." + name + ".vesk-partial-", 0), 0u) << writing[0];
    EXPECT_EQ(dir / writing[0], out.GetTemporaryPath());
    ASSERT_TRUE(out.Commit(false, true));
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{name}); // the name, letter for letter

    File in;
    ASSERT_TRUE(in.Open(dir / name));
    EXPECT_EQ(in.GetPath(), dir / name);
    EXPECT_EQ(ReadAll(in, 1000), bytes);
    File missing;
    EXPECT_FALSE(missing.Open(dir / "fotos-åäö-日本.txt"));
    // Tells a file that is not there from one that could not be opened for another reason.
    EXPECT_TRUE(missing.FailureWasMissing());
}

#ifndef _WIN32
// True when text is whole UTF-8: every lead byte followed by exactly as many
// continuation bytes as it announces.
bool IsWholeUtf8(const std::string& text) {
    // The index moves by whole characters, so each turn starts at a byte that must be a lead byte.
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length: 0xE6 & 0xF0 is 0xE0, so 3 bytes. A
        // continuation byte such as 0x97 matches none of the patterns and gives 0, which is
        // refused below.
        const std::size_t length = lead < 0x80             ? 1
                                   : (lead & 0xE0) == 0xC0 ? 2
                                   : (lead & 0xF0) == 0xE0 ? 3
                                   : (lead & 0xF8) == 0xF0 ? 4
                                                           : 0;
        // A character cut off by the end of the text is refused here, before the loop below, which
        // keeps text[i + k] in range.
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            // A continuation byte has 10 as its top two bits, so 0x80 to 0xBF pass.
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// Windows counts a name in UTF-16 units and cuts it between two of them,
// never between the halves of one character.
TEST(FileTest, ALongNameIsCutForItsTemporaryBetweenCharactersNeverInsideOne) {
    // The temporary is "." + name + ".vesk-partial-" + 6 characters, within
    // 255 bytes: 234 bytes of the name fit.
    constexpr std::size_t kRoom = 255 - 1 - 14 - 6;
    const std::string e2 = "\xC3\xA9";         // é, 2 bytes
    const std::string j3 = "\xE6\x97\xA5";     // 日, 3 bytes
    const std::string s4 = "\xF0\x9F\x98\x80"; // 😀, 4 bytes
    const auto repeat = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) {
            out += text;
        }
        return out;
    };
    // In each case kept is the largest number of whole characters' bytes within 234. After 233
    // letters 'a', a 2-byte letter would end at 235, so 233 bytes are kept; after 232 it ends at
    // 234 and stays. With 3-byte letters only, 78 * 3 = 234 fits exactly; with 4-byte ones, 58 * 4
    // = 232, as a 59th would reach 236.
    const struct {
        const char* what;
        std::string name;
        std::size_t kept; // bytes of the name in the temporary's name
    } cases[] = {
        {"2-byte letter across the cut", std::string(233, 'a') + repeat(e2, 11), 233},
        {"2-byte letter ending at the cut", std::string(232, 'a') + repeat(e2, 11), kRoom},
        {"3-byte letter, cut after its first byte", std::string(233, 'a') + repeat(j3, 7), 233},
        {"3-byte letter, cut after its second byte", std::string(232, 'a') + repeat(j3, 7), 232},
        {"3-byte letters only", repeat(j3, 85), 78 * 3},
        {"4-byte letter, cut after its first byte", std::string(233, 'a') + repeat(s4, 5), 233},
        {"4-byte letter, cut after its second byte", std::string(232, 'a') + repeat(s4, 5), 232},
        {"4-byte letter, cut after its third byte", std::string(231, 'a') + repeat(s4, 6), 231},
        {"4-byte letters only", repeat(s4, 63), 58 * 4},
        {"a name that fits whole", repeat(e2, 100), 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Guards the table itself: a name over 255 bytes would be refused by Create, and the cut
        // would never be tested.
        ASSERT_LE(c.name.size(), 255u);
        TempDir dir;
        File file;
        ASSERT_TRUE(file.Create(dir / c.name)) << file.FailureReason();
        const std::vector<std::string> writing = Listing(dir.Path());
        ASSERT_EQ(writing.size(), 1u);
        const std::string& temporary = writing[0];
        EXPECT_EQ(dir / temporary, file.GetTemporaryPath());
        EXPECT_LE(temporary.size(), 255u);
        EXPECT_TRUE(IsWholeUtf8(temporary));
        // The prefix check shows which bytes of the name were kept, and the size check after it
        // that nothing else was added: 1 for the dot, 14 for the middle part and 6 for the ending.
        EXPECT_EQ(temporary.rfind("." + c.name.substr(0, c.kept) + ".vesk-partial-", 0), 0u);
        EXPECT_EQ(temporary.size(), 1 + c.kept + 14 + 6);
        file.Write("x", 1);
        ASSERT_TRUE(file.Commit(false, false)) << file.FailureReason();
        // The cut concerns the temporary only; the committed file has its full name.
        EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{c.name});
        EXPECT_EQ(ReadBytes(dir / c.name), "x");
    }
}
#endif

TEST(FileTest, TwoOpensOfOneFileAreTheSameFileWhateverTheSpelling) {
    TempDir dir;
    WriteBytes(dir / "a.bin", "one file");
    WriteBytes(dir / "b.bin", "one file"); // the same bytes, another file
    // The folder sub has to exist for the spelling "sub/../a.bin" to be resolved.
    std::filesystem::create_directory(PathOf(dir / "sub"));
    std::filesystem::create_hard_link(PathOf(dir / "a.bin"), PathOf(dir / "hard.bin"));
    struct Case {
        std::string spelling;
        bool same;
    };
    std::vector<Case> cases = {
        {dir / "a.bin", true},
        {dir / "sub/../a.bin", true},
        {dir / "hard.bin", true}, // another name of it
        {dir / "b.bin", false},
    };
#ifdef _WIN32
    // Either separator, any case: one file on Windows.
    std::string forward = dir.Path();
    // The forward slashes are put into a copy of the folder's path; the cases added here also
    // change the case of the letters.
    std::replace(forward.begin(), forward.end(), '\\', '/');
    cases.push_back({forward + "/A.BIN", true});
    cases.push_back({dir / "SUB\\..\\a.Bin", true});
#endif
    File a;
    ASSERT_TRUE(a.Open(dir / "a.bin"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spelling);
        File other;
        ASSERT_TRUE(other.Open(c.spelling));
        // The comparison is asked both ways round, since the answer must not depend on which
        // object is asked.
        EXPECT_EQ(a.IsSameFileAs(other), c.same);
        EXPECT_EQ(other.IsSameFileAs(a), c.same);
    }
    File closed;
    // A closed object is the same file as none, again from either side.
    EXPECT_FALSE(a.IsSameFileAs(closed));
    EXPECT_FALSE(closed.IsSameFileAs(a));
}

TEST(FileTest, ReopeningClosesTheEarlierFileFirst) {
    TempDir dir;
    WriteBytes(dir / "a", "first");
    WriteBytes(dir / "b", "second file");

    File file;
    ASSERT_TRUE(file.Open(dir / "b"));
    EXPECT_EQ(file.GetPath(), dir / "b");
    EXPECT_EQ(file.GetLength(), 11u);
    // Reading to the end first shows that the next Open starts at the beginning of the new file
    // and does not keep the old position.
    EXPECT_EQ(ReadAll(file, 64), "second file");
    ASSERT_TRUE(file.Open(dir / "a"));
    EXPECT_EQ(file.GetPath(), dir / "a");
    EXPECT_EQ(ReadAll(file, 2), "first");
}

TEST(FileTest, CommitReplacesOnlyWhenAllowed) {
    TempDir dir;
    WriteBytes(dir / "taken", "appeared meanwhile");

    File file;
    // Create accepts a name that is already in use; whether it may be replaced is decided only at
    // the commit.
    ASSERT_TRUE(file.Create(dir / "taken"));
    file.Write("new", 3);
    // A refused commit still ends the attempt: the object is closed, the temporary is removed and
    // the new bytes are gone.
    EXPECT_FALSE(file.Commit(/*replaceExisting=*/false, false));
    EXPECT_EQ(file.FailureReason(),
              "Another file took this name while it was being written; that file was left as "
              "it is");
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(dir / "taken"), "appeared meanwhile");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"taken"}); // no temporary left

    // The same object is used again after the refused commit, then once more after a successful
    // one, with and without flushing.
    for (const bool flush : {false, true}) {
        SCOPED_TRACE(flush);
        ASSERT_TRUE(file.Create(dir / "taken"));
        file.Write(flush ? "flushed" : "newer", flush ? 7 : 5);
        ASSERT_TRUE(file.Commit(/*replaceExisting=*/true, flush));
        EXPECT_EQ(ReadBytes(dir / "taken"), flush ? "flushed" : "newer");
        EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"taken"});
    }
}

TEST(FileTest, WhatTakesAFreeNameBeforeTheCommitIsReplacedOrRefusedAsEver) {
    // The caller's word that the name is free is taken without a look; what
    // has the name by the commit is met there.
    const std::string taken =
        "Another file took this name while it was being written; that file was left as it is";
    struct Case {
        std::string kind;
        bool replace;
        std::string reason; // "" when the commit succeeds
    };
    std::vector<Case> cases = {
        {"file", false, taken},
        {"file", true, ""},
        {"folder", false, "Not a regular file (a folder); only a file or a link is replaced"},
        {"folder", true, "Not a regular file (a folder); only a file or a link is replaced"},
    };
#ifndef _WIN32
    cases.push_back(
        {"fifo", false, "Not a regular file (a FIFO); only a file or a link is replaced"});
    cases.push_back(
        {"fifo", true, "Not a regular file (a FIFO); only a file or a link is replaced"});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind + (c.replace ? ", replacing" : ""));
        TempDir dir;
        const std::string path = dir / "name";
        File file;
        // The name really is free at this point. The obstacle is put there afterwards, so that
        // only Commit can meet it.
        ASSERT_TRUE(file.Create(path, /*nameIsFree=*/true));
        file.Write("new", 3);
        if (c.kind == "file") {
            WriteBytes(path, "appeared meanwhile");
        } else if (c.kind == "folder") {
            std::filesystem::create_directory(PathOf(path));
#ifndef _WIN32
        } else {
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
#endif
        }
        // An empty reason stands for success, so one field gives both the expected result and the
        // expected text. FailureReason must therefore be empty after a successful commit.
        EXPECT_EQ(file.Commit(c.replace, false), c.reason.empty());
        EXPECT_EQ(file.FailureReason(), c.reason);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"name"}); // no temporary left
        if (c.kind == "file") {
            EXPECT_EQ(ReadBytes(path), c.replace ? "new" : "appeared meanwhile");
        } else {
            // The obstacle must still be what it was: a folder stays a folder, and a FIFO has not
            // turned into one.
            EXPECT_EQ(c.kind == "folder", std::filesystem::is_directory(PathOf(path)));
        }
    }
}

TEST(FileTest, CommitReplacesALinkNeverFollowingIt) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows that tests do not have";
#endif
    TempDir dir;
    WriteBytes(dir / "target.txt", "the link's target");
    std::filesystem::create_symlink(dir / "target.txt", dir / "link");
    WriteBytes(dir / "taken", "appeared meanwhile");

    File file;
    ASSERT_TRUE(file.Create(dir / "link"));
    file.Write("new", 3);
    // Commit puts the new file in place of the link itself. Writing through the link would have
    // left the link there and changed target.txt.
    ASSERT_TRUE(file.Commit(/*replaceExisting=*/true, false));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "link"));
    EXPECT_EQ(ReadBytes(dir / "link"), "new");
    EXPECT_EQ(ReadBytes(dir / "target.txt"), "the link's target");
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"link", "taken", "target.txt"}));
}

TEST(FileTest, ANewFileHasTheUsualModeAndAReplacedOneKeepsItsOwn) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no POSIX modes";
#else
    TempDir dir;
    // A fixed mask makes the expected mode known: 0666 without 022 is 0644. The mask belongs to
    // the whole process, so the earlier one is kept and set again after the commits.
    const mode_t mask = ::umask(022);
    WriteBytes(dir / "private", "old");
    ::chmod((dir / "private").c_str(), 0600);
    for (const char* name : {"private", "new"}) {
        File file;
        ASSERT_TRUE(file.Create(dir / name));
        ASSERT_TRUE(file.Commit(true, false));
    }
    ::umask(mask);
    // Under mask 022 a fresh file would be 0644, so 0600 can only have come from the file that was
    // replaced.
    EXPECT_EQ(ModeOf(dir / "private"), 0600u);
    EXPECT_EQ(ModeOf(dir / "new"), 0644u);
#endif
}

TEST(FileTest, OnlyRegularFilesAreOpenedOrReplaced) {
    TempDir dir;
    std::filesystem::create_directory(PathOf(dir / "folder"));
    struct Case {
        std::string name;
        std::string openReason;
        std::string createReason;
    };
    std::vector<Case> cases = {
        {"folder", testing_support::FolderOpenedReason(),
         "Not a regular file (a folder); only a file or a link is replaced"},
        {"missing", testing_support::MissingFileReason(), ""},
    };
    // What the folder must hold at the end. Refused calls may add nothing to it, neither a file
    // nor a temporary.
    std::vector<std::string> made = {"folder"};
#ifdef _WIN32
    // A reserved name is the device in every folder.
    cases.push_back({"NUL", "Not a regular file (a character device)", ""});
#else
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    cases.push_back({"fifo", "Not a regular file (a FIFO)",
                     "Not a regular file (a FIFO); only a file or a link is replaced"});
    // Put in front because "fifo" sorts before "folder", and Listing returns sorted names.
    made.insert(made.begin(), "fifo");
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        File file;
        EXPECT_FALSE(file.Open(dir / c.name)); // a FIFO without a writer does not block
        EXPECT_EQ(file.FailureReason(), c.openReason);
        EXPECT_EQ(file.FailureWasMissing(), c.name == "missing");
        // An empty createReason means that Create is not tried for this name; for "missing",
        // creating it would be quite in order.
        if (!c.createReason.empty()) {
            EXPECT_FALSE(file.Create(dir / c.name));
            EXPECT_EQ(file.FailureReason(), c.createReason);
        }
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(Listing(dir.Path()), made);
    File file;
    // The temporary goes into the target's folder, so a missing folder is already met at Create,
    // not first at the commit.
    EXPECT_FALSE(file.Create(dir / "no-such-folder/x"));
    EXPECT_EQ(file.FailureReason(), testing_support::MissingFolderReason());
    EXPECT_FALSE(file.FailureReason().empty());
}

TEST(FileTest, TemporaryNamesFitTheFileSystemAndTooLongNamesAreRefused) {
    TempDir dir;
    const std::string longest(255, 'n');
    File file;
    ASSERT_TRUE(file.Create(dir / longest));
    // With the whole name the temporary would have 255 + 21 = 276 bytes, so the name has to be
    // shortened to fit.
    EXPECT_LE(platform::FileNameOf(file.GetTemporaryPath()).size(), 255u);
    file.Write("x", 1);
    ASSERT_TRUE(file.Commit(false, false));
    EXPECT_EQ(ReadBytes(dir / longest), "x");

    // At 256 bytes the target's own name is too long. Create refuses it before any data is
    // written, though a shortened temporary would have fitted.
    EXPECT_FALSE(file.Create(dir / (longest + "n")));
    EXPECT_EQ(file.FailureReason(), "File name too long");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{longest});
}

TEST(FileTest, AnInterruptRemovesTheTemporariesBeingWritten) {
    TempDir dir;
#ifdef _WIN32
    // Windows removes a name still open when its last handle closes: here as
    // the process ends, which is what the console's interrupt handler does
    // right after. The process is a child that runs this test again from its
    // start: it is told this run's folder, and removes the folder it made.
    if (std::getenv("VESK_TEST_FOLDER") == nullptr) {
        // Only the parent finds the variable unset and sets it; the child inherits it and so keeps
        // the parent's folder, not its own new one.
        ASSERT_EQ(::_putenv_s("VESK_TEST_FOLDER", dir.Path().c_str()), 0);
    }
    EXPECT_EXIT(
        {
            const std::string folder = std::getenv("VESK_TEST_FOLDER");
            std::filesystem::remove_all(PathOf(dir.Path()));
            File file;
            if (!file.Create(folder + "\\out.bin")) {
                // Each step that can fail has its own exit code, 1 for Create and 2 for the
                // listing, so that neither is taken for the expected 130.
                std::_Exit(1);
            }
            file.Write("partial", 7);
            if (Listing(folder).size() != 1) {
                std::_Exit(2);
            }
            platform::TemporaryFiles::RemoveAll(); // what the interrupt handler does
            std::_Exit(130);                       // and how it ends the process
        },
        testing::ExitedWithCode(130), "");
    // On Windows an empty value removes the variable, so a later run of this test in the same
    // process would set it afresh.
    ASSERT_EQ(::_putenv_s("VESK_TEST_FOLDER", ""), 0);
    EXPECT_TRUE(Listing(dir.Path()).empty());
#else
    File file;
    ASSERT_TRUE(file.Create(dir / "out.bin"));
    file.Write("partial", 7);
    EXPECT_EQ(Listing(dir.Path()).size(), 1u);
    platform::TemporaryFiles::RemoveAll(); // what the signal handler does
    EXPECT_TRUE(Listing(dir.Path()).empty());
    // The temporary is already gone when the object is closed, and Close has to cope with that.
    file.Close();
#endif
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
        // 64 blocks of 4096 bytes are 256 KiB, 16 times the disk, so a write must fail well before
        // the loop ends.
        for (int i = 0; i < 64; ++i) {
            file.Write(block.data(), block.size());
        }
        FAIL() << "64 blocks went onto a disk of 16 KiB";
    } catch (const FileError& error) {
        // The error names the file the caller asked for, not the temporary that was being written.
        EXPECT_EQ(error.Path(), disk / "big");
        EXPECT_EQ(error.Reason(), "No space left on device");
        EXPECT_EQ(std::string(error.what()), disk / "big" + ": No space left on device");
    }
    EXPECT_TRUE(file.IsOpen()); // the failure leaves the file as it found it
    // Closing without a commit removes the partial temporary, which also gives the full disk its
    // space back.
    file.Close();
    EXPECT_TRUE(Listing(disk.Path()).empty());
}

TEST(FileTest, FileErrorIsARuntimeErrorBuiltFromErrno) {
    FileError error = FileError::FromErrno("/some/path", ENOENT);
    EXPECT_EQ(error.Path(), "/some/path");
    EXPECT_EQ(error.Reason(), "No such file or directory");
    // Binding to the base without a cast compiles only while FileError derives publicly from
    // std::runtime_error, which lets general handlers catch it and still get the path and reason
    // from what().
    const std::runtime_error& base = error;
    EXPECT_STREQ(base.what(), "/some/path: No such file or directory");
}

// A full disk (or quota) is what lets a run go on with the next disk; every
// other failure ends it.
TEST(FileTest, FileErrorSaysWhetherTheDiskIsFull) {
    struct Case {
        int error;
        bool full;
    };
#ifdef _WIN32
    const Case cases[] = {
        {112, true},   // ERROR_DISK_FULL
        {39, true},    // ERROR_HANDLE_DISK_FULL
        {1295, true},  // ERROR_DISK_QUOTA_EXCEEDED
        {5, false},    // ERROR_ACCESS_DENIED
        {1117, false}, // ERROR_IO_DEVICE
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // The code is taken as an unsigned long here, the type of Windows error codes, while
        // SystemError is compared with the plain int below.
        const FileError error = FileError::FromWindowsError("Z:\\disk\\photos.002",
                                                            static_cast<unsigned long>(c.error));
        EXPECT_EQ(error.IsDiskFull(), c.full);
        EXPECT_EQ(error.SystemError(), c.error);
        EXPECT_EQ(error.Path(), "Z:\\disk\\photos.002");
        ASSERT_FALSE(error.Reason().empty());
        // The system's own message texts usually end in a full stop and a line break, so both must
        // have been taken off.
        EXPECT_NE(error.Reason().back(), '.'); // it goes inside a sentence
        EXPECT_EQ(error.Reason().find('\n'), std::string::npos);
        EXPECT_EQ(std::string(error.what()), "Z:\\disk\\photos.002: " + error.Reason());
    }
#else
    // A used-up quota counts as a full disk, just as ENOSPC does; an input/output error or a
    // refused access does not. SystemError must hand back the code unchanged.
    const Case cases[] = {{ENOSPC, true}, {EDQUOT, true}, {EIO, false}, {EACCES, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const FileError error = FileError::FromErrno("/disk/photos.002", c.error);
        EXPECT_EQ(error.IsDiskFull(), c.full);
        EXPECT_EQ(error.SystemError(), c.error);
    }
#endif
}
