// Where Windows and Wine differ, the Windows file layer is tested through its
// seams: Wine takes long paths in the plain form, replaces read-only files and
// cannot show what reaches the disk.
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/MountedVolumes.h"
#include "platform/Path.h"
#include "platform/win32/FileLayerSeams.h"
#include "platform/win32/WideText.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

namespace seams = platform::file_layer_seams;
using platform::EntryKind;
using platform::File;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

// Windows as it is without long paths turned on, for one test.
class PlainPathsLimited {
public:
    // The switch lies outside this object, so the destructor turns it off even when a failed
    // ASSERT leaves the test early.
    PlainPathsLimited() { seams::RefuseLongPlainPaths(true); }
    ~PlainPathsLimited() { seams::RefuseLongPlainPaths(false); }
    // A copy's destructor would lift the limit while the first object still needs it.
    PlainPathsLimited(const PlainPathsLimited&) = delete;
    PlainPathsLimited& operator=(const PlainPathsLimited&) = delete;
};

// Folders below dir until the path is longer than MAX_PATH, made in the
// long form (the test's own calls, not the ones tested).
std::string DeepFolderIn(const std::string& dir, std::size_t longerThan) {
    std::string deep = dir;
    // Each round adds 22 characters, so the result is 1 to 22 characters longer than longerThan,
    // unless dir was already longer.
    while (deep.size() <= longerThan) {
        deep += "\\folder-of-a-deep-tree";
        if (!::CreateDirectoryW((L"\\\\?\\" + platform::Widen(deep)).c_str(), nullptr)) {
            throw std::runtime_error("cannot make " + deep);
        }
    }
    return deep;
}

// Reads from the file's current position to its end; a Read of 0 bytes ends the loop.
std::string Written(File& file) {
    std::string all;
    char buffer[256];
    while (std::size_t n = file.Read(buffer, sizeof buffer)) {
        all.append(buffer, n);
    }
    return all;
}

// A file's bytes read in the long form, whatever its length.
std::string LongFormBytes(const std::string& path) {
    // Windows takes what follows this prefix literally, so path must be absolute and use
    // backslashes. WidenPath is left out, so the check does not lean on the code under test.
    return ReadBytes("\\\\?\\" + path);
}

// A missing file gives INVALID_FILE_ATTRIBUTES, which has every bit set and would look read-only,
// so callers first make sure the file is there.
DWORD AttributesOf(const std::string& path) {
    return ::GetFileAttributesW(platform::WidenPath(path).c_str());
}

} // namespace

TEST(WindowsFileLayerTest, WidenPathGivesTheLongFormByTheFullPathsLength) {
    // Three folders of 101 characters with their separators make 303, past MAX_PATH whatever
    // stands before or after them.
    const std::string folders =
        "\\" + std::string(100, 'a') + "\\" + std::string(100, 'b') + "\\" + std::string(100, 'c');
    // A short path stays plain and a long one gets the prefix. The long form is not normalised by
    // Windows, so "/x/../" has to be resolved beforehand; a share takes the UNC form, and a path
    // already in the long form is not prefixed twice.
    const struct {
        std::string path;
        std::wstring widened;
    } cases[] = {
        {"C:\\photos\\a.vsk", L"C:\\photos\\a.vsk"},
        {"C:" + folders + "\\a.vsk", L"\\\\?\\C:" + platform::Widen(folders) + L"\\a.vsk"},
        {"C:" + folders + "/x/../a.vsk", L"\\\\?\\C:" + platform::Widen(folders) + L"\\a.vsk"},
        {"\\\\server\\share" + folders + "\\a.vsk",
         L"\\\\?\\UNC\\server\\share" + platform::Widen(folders) + L"\\a.vsk"},
        {"\\\\?\\C:" + folders + "\\a.vsk", L"\\\\?\\C:" + platform::Widen(folders) + L"\\a.vsk"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::WidenPath(c.path), c.widened) << c.path;
    }
}

TEST(WindowsFileLayerTest, EveryCallTakesAPathOfMaxPathAndMore) {
    TempDir dir;
    // With MAX_PATH at 260 the folder alone has more than 280 characters, so calls on the folder
    // are tested as well as those on the file.
    const std::string deep = DeepFolderIn(dir.Path(), MAX_PATH + 20);
    const std::string path = deep + "\\photos.vsk";
    const PlainPathsLimited limited;

    File file;
    ASSERT_TRUE(file.Create(path)) << file.FailureReason();
    file.Write("first", 5);
    // The first argument lets Commit replace a file that has the name, the second asks for a flush
    // to disk.
    ASSERT_TRUE(file.Commit(false, true)) << file.FailureReason();
    EXPECT_EQ(LongFormBytes(path), "first");

    EXPECT_EQ(platform::KindOfEntry(path), EntryKind::RegularFile);
    EXPECT_EQ(platform::KindOfEntry(deep + "\\photos.001"), EntryKind::Missing);
    EXPECT_EQ(platform::LookUpFolder(deep), platform::FolderLookup::Folder);
    // Windows compares names without regard to case, so a different spelling is still the same
    // file.
    EXPECT_TRUE(platform::IsSameFile(path, deep + "\\PHOTOS.VSK"));
    EXPECT_TRUE(platform::MightBeSameFile(path, deep + "\\Photos.vsk"));
    EXPECT_TRUE(platform::SyncFileAndDirectory(path));
    EXPECT_TRUE(platform::SyncFolder(deep));
    EXPECT_TRUE(platform::DiskOfFolder(deep).has_value());
    const auto identity = platform::IdentityOf(path);
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->length, 5u);
    EXPECT_TRUE(identity->regular);
    EXPECT_EQ(platform::FileNameOf(platform::CanonicalPath(path)), "photos.vsk");
    // The temporary that Create made must be gone once the file has its name.
    EXPECT_EQ(platform::NamesInFolder(deep), std::vector<std::string>{"photos.vsk"});
    EXPECT_GT(platform::LongestNameIn(deep), 0u);
    EXPECT_TRUE(platform::MountedVolumes::SpaceAt(deep).has_value());

    File reader;
    ASSERT_TRUE(reader.Open(path)) << reader.FailureReason();
    EXPECT_EQ(Written(reader), "first");
    // Closed before the commits below, as an open handle can keep Windows from replacing a file.
    reader.Close();

    File again;
    ASSERT_TRUE(again.Create(path)) << again.FailureReason();
    again.Write("second", 6);
    EXPECT_FALSE(again.Commit(false, false)); // the name is taken: left as it is
    // After the refused commit the same object starts over with a new temporary, so the bytes are
    // written again.
    ASSERT_TRUE(again.Create(path)) << again.FailureReason();
    again.Write("second", 6);
    ASSERT_TRUE(again.Commit(true, false)) << again.FailureReason();
    EXPECT_EQ(LongFormBytes(path), "second");
    EXPECT_EQ(platform::NamesInFolder(deep), std::vector<std::string>{"photos.vsk"});

    std::string reason;
    EXPECT_TRUE(platform::RemoveFile(path, &reason)) << reason;
    EXPECT_EQ(platform::KindOfEntry(path), EntryKind::Missing);
}

TEST(WindowsFileLayerTest, AShortRelativePathCountsByItsFullLength) {
    TempDir dir;
    // The folder has at least 241 characters and the relative name 36, so with the separator the
    // full path has at least 278, though the name passed in is short.
    const std::string deep = DeepFolderIn(dir.Path(), MAX_PATH - 20);
    ASSERT_TRUE(
        ::CreateDirectoryW((L"\\\\?\\" + platform::Widen(deep + "\\sub")).c_str(), nullptr));
    // The longest Windows path is 32767 characters, and one more holds the NUL.
    wchar_t before[32768];
    ASSERT_GT(::GetCurrentDirectoryW(32768, before), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW((L"\\\\?\\" + platform::Widen(deep)).c_str()));
    {
        const PlainPathsLimited limited;
        const std::string relative = "sub\\relative-name-of-some-length.bin";
        File file;
        // EXPECT, not ASSERT, in this block: leaving early would skip the restoring of the current
        // directory, and later tests would run inside a folder that is to be removed.
        EXPECT_TRUE(file.Create(relative)) << file.FailureReason();
        if (file.IsOpen()) {
            file.Write("near", 4);
            EXPECT_TRUE(file.Commit(false, true)) << file.FailureReason();
        }
        EXPECT_EQ(platform::KindOfEntry(relative), EntryKind::RegularFile);
        File reader;
        EXPECT_TRUE(reader.Open(relative)) << reader.FailureReason();
    }
    ::SetCurrentDirectoryW(before);
    // Read by the absolute path after the directory is back, which shows that the relative name
    // landed under deep.
    EXPECT_EQ(LongFormBytes(deep + "\\sub\\relative-name-of-some-length.bin"), "near");
}

TEST(WindowsFileLayerTest, AReadOnlyFileIsReplacedOnlyWhenTheCallerAgreed) {
    TempDir dir;
    const std::string path = dir / "photos.tar";
    WriteBytes(path, "earlier");
    ASSERT_TRUE(::SetFileAttributesW(platform::WidenPath(path).c_str(), FILE_ATTRIBUTE_READONLY));
    seams::RefuseReplacingReadOnly(true); // as NTFS does

    File kept;
    ASSERT_TRUE(kept.Create(path)) << kept.FailureReason();
    kept.Write("joined", 6);
    // Without leave to replace, the commit fails and the earlier file keeps both its bytes and its
    // attribute.
    EXPECT_FALSE(kept.Commit(false, true));
    EXPECT_EQ(ReadBytes(path), "earlier");
    EXPECT_NE(AttributesOf(path) & FILE_ATTRIBUTE_READONLY, 0u);

    File replacing;
    ASSERT_TRUE(replacing.Create(path)) << replacing.FailureReason();
    replacing.Write("joined", 6);
    // The result is kept in a variable so that the seam is switched off before the ASSERT on it
    // can leave the test.
    const bool replaced = replacing.Commit(true, true);
    seams::RefuseReplacingReadOnly(false);
    ASSERT_TRUE(replaced) << replacing.FailureReason();
    EXPECT_EQ(ReadBytes(path), "joined");
    // The new file must not inherit the read-only attribute of the one it replaced.
    EXPECT_EQ(AttributesOf(path) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(platform::NamesInFolder(dir.Path()), std::vector<std::string>{"photos.tar"});
}

TEST(WindowsFileLayerTest, AReadOnlyFileIsRemovedAsAnyOther) {
    TempDir dir;
    const std::string path = dir / "photos.004";
    WriteBytes(path, "an earlier archive's piece");
    // DeleteFileW refuses a file with this attribute, so RemoveFile has to get past it.
    ASSERT_TRUE(::SetFileAttributesW(platform::WidenPath(path).c_str(), FILE_ATTRIBUTE_READONLY));
    std::string reason;
    EXPECT_TRUE(platform::RemoveFile(path, &reason)) << reason;
    EXPECT_EQ(platform::KindOfEntry(path), EntryKind::Missing);
}

TEST(WindowsFileLayerTest, AFlushedCommitFlushesTheFileUnderItsFinalName) {
    TempDir dir;
    const std::string path = dir / "back.tar";
    std::vector<std::string> flushes;
    seams::RecordFlushes(&flushes);

    File file;
    ASSERT_TRUE(file.Create(path)) << file.FailureReason();
    // Asked for before Commit, which moves the file from this name to its final one.
    const std::string temporary = file.GetTemporaryPath();
    file.Write("joined", 6);
    const bool committed = file.Commit(false, true);
    File unflushed;
    ASSERT_TRUE(unflushed.Create(dir / "other.tar"));
    const bool other = unflushed.Commit(false, false);
    // The recorder points at a local vector, so it is taken away before the assertions below can
    // end the test.
    seams::RecordFlushes(nullptr);

    ASSERT_TRUE(committed) << file.FailureReason();
    ASSERT_TRUE(other) << unflushed.FailureReason();
    // The order counts: first the bytes under the temporary name, then the file under its final
    // name. The commit without a flush adds no entry.
    EXPECT_EQ(flushes, (std::vector<std::string>{temporary, path}));
    EXPECT_EQ(ReadBytes(path), "joined");
}

TEST(WindowsFileLayerTest, AFileAnotherProgramHoldsIsSaidToBeInUse) {
    TempDir dir;
    const std::string path = dir / "photos.001";
    WriteBytes(path, "piece");
    // Opened as an editor or a virus scanner may: sharing nothing.
    HANDLE held = ::CreateFileW(platform::WidenPath(path).c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // While this handle is open, other attempts to open the file fail with a sharing violation.
    // Both results are collected first and checked after it is closed.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    File file;
    const bool opened = file.Open(path);
    std::string reason;
    const bool removed = platform::RemoveFile(path, &reason);
    ::CloseHandle(held);

    EXPECT_FALSE(opened);
    EXPECT_EQ(file.FailureReason(), "Another program is using this file; close it there, or wait "
                                    "until it is done, and try again");
    // A file in use must not pass for one that is absent.
    EXPECT_FALSE(file.FailureWasMissing());
    EXPECT_FALSE(removed);
    // Opening and removing explain the same obstacle in the same words.
    EXPECT_EQ(reason, file.FailureReason());
    EXPECT_EQ(platform::KindOfEntry(path), EntryKind::RegularFile); // there all the while
}
