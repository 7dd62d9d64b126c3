/*
 * Checks who may hold an archive at the same time, which paths count as the same archive, and
 * where the lock's own files may go. Two lock objects in one process play the two parties, and
 * Take's outcome tells what the other one is doing. Outside Windows, a fixture also steers the
 * choice of the lock folder through XDG_RUNTIME_DIR and a temporary base. Both are settings of the
 * whole process, so they are set before a lock is taken and put back after each test.
 */
#include "platform/ArchiveLock.h"

#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Outcome = platform::ArchiveLock::Outcome;
using testing_support::TempDir;

// The refusal names what the first holder does, not what the second one wants: a reader that meets
// a writer gets Writing, a writer that meets a reader gets Reading. Two readers are the one pair
// that can share.
TEST(ArchiveLockTest, OneWriterOrManyReadersHoldAnArchiveAndTheFirstHolderDecides) {
    struct Case {
        bool firstWrites;
        bool secondWrites;
        Outcome second;
    };
    const Case cases[] = {
        {true, true, Outcome::Writing},
        {true, false, Outcome::Writing},
        {false, true, Outcome::Reading},
        {false, false, Outcome::Held},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.firstWrites ? "writer" : "reader") + " then " +
                     (c.secondWrites ? "writer" : "reader"));
        platform::ArchiveLock first;
        platform::ArchiveLock second;
        ASSERT_EQ(first.Take(dir / "photos.vsk", c.firstWrites), Outcome::Held);
        EXPECT_EQ(second.Take(dir / "photos.vsk", c.secondWrites), c.second);
        EXPECT_EQ(second.IsHeld(), c.second == Outcome::Held);
        // Let go, it is free for anyone.
        first.Release();
        // Release is also called on a lock that was refused and holds nothing.
        second.Release();
        // Asks as a writer, since a leftover hold of either kind would refuse that. This hold is
        // not released by hand: the next case needs the name free again, so it has to end with the
        // object.
        EXPECT_EQ(second.Take(dir / "photos.vsk", true), Outcome::Held);
    }
}

TEST(ArchiveLockTest, TheArchiveIsItsFolderAndItsNameCaseIgnored) {
    TempDir dir;
    // The folder must exist for the detour through sub/.. and for the archive of the same name
    // inside it. The archives themselves are not created; a lock needs just their folder.
    std::filesystem::create_directory(testing_support::PathOf(dir / "sub"));
    platform::ArchiveLock writer;
    ASSERT_EQ(writer.Take(dir / "photos.vsk", true), Outcome::Held);
    platform::ArchiveLock other;
    // The same archive named another way: its case, the folder spelt with a
    // detour through another folder.
    EXPECT_EQ(other.Take(dir / "PHOTOS.VSK", true), Outcome::Writing);
    // Taken again by its holder, it is kept without a moment free.
    EXPECT_EQ(writer.Take(dir / "./photos.vsk", true), Outcome::Held);
    // Asked as a reader this time: taking the lock again must have left the writer's hold in
    // place.
    EXPECT_EQ(other.Take(dir / "photos.vsk", false), Outcome::Writing);
    EXPECT_EQ(other.Take(dir / "sub/../photos.vsk", false), Outcome::Writing);
    // Other archives: another name, the same name in another folder.
    EXPECT_EQ(other.Take(dir / "photos2.vsk", true), Outcome::Held);
    // The same object already holds photos2.vsk and moves on to another archive without a Release
    // between.
    EXPECT_EQ(other.Take(dir / "sub/photos.vsk", true), Outcome::Held);
    // A folder that is not there has nothing to guard.
    platform::ArchiveLock none;
    EXPECT_EQ(none.Take(dir / "missing/photos.vsk", true), Outcome::NoFolder);
    EXPECT_FALSE(none.IsHeld());
}

TEST(ArchiveLockTest, NothingIsWrittenBesideTheArchive) {
    TempDir dir;
    platform::ArchiveLock lock;
    ASSERT_EQ(lock.Take(dir / "photos.vsk", true), Outcome::Held);
    // Looked at while the lock is held, so a lock file that is removed on release would be noticed
    // too.
    EXPECT_TRUE(std::filesystem::is_empty(testing_support::PathOf(dir.Path())));
}

#ifndef _WIN32
// Without a runtime folder of the user's own the locks go into /tmp/vesk-UID,
// made 0700 (the window's socket lives there too); a runtime folder or a
// /tmp/vesk-UID that someone else could have planted is never used. A folder
// of the test's own stands for /tmp.
class RuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* saved = std::getenv("XDG_RUNTIME_DIR");
        // A std::string cannot be made from a null pointer, so an unset variable is kept as an
        // empty text.
        m_saved = saved != nullptr ? saved : "";
        platform::ArchiveLock::SetTemporaryBase(m_tmp.Path());
    }
    void TearDown() override {
        ::setenv("XDG_RUNTIME_DIR", m_saved.c_str(), 1);
        platform::ArchiveLock::SetTemporaryBase("");
    }

    TempDir m_tmp;
    // Built from m_tmp, which therefore has to be declared before it.
    const std::string m_fallback = m_tmp / ("vesk-" + std::to_string(::geteuid()));
    std::string m_saved;
};

TEST_F(RuntimeFolderTest, APlantedTmpFolderIsRefusedWithItsPathAndReason) {
    ::unsetenv("XDG_RUNTIME_DIR");
    // Serves both as the archive's folder and as the target of the planted link, so one look at
    // the end of each round covers both.
    TempDir dir;
    struct Planted {
        const char* what;
        void (*plant)(const std::string& at, const std::string& elsewhere);
        // Null marks a case this run cannot set up; the loop passes over it.
        const char* reason;
    };
    const Planted planted[] = {
        {"a link to a folder",
         [](const std::string& at, const std::string& elsewhere) {
             ASSERT_EQ(::symlink(elsewhere.c_str(), at.c_str()), 0);
         },
         "Is a symbolic link, not a folder of this user"},
        {"a folder others may enter",
         [](const std::string& at, const std::string&) {
             ASSERT_EQ(::mkdir(at.c_str(), 0700), 0);
             // The mode is set with chmod because the umask takes bits away from the one given to
             // mkdir.
             ASSERT_EQ(::chmod(at.c_str(), 0777), 0);
         },
         "Others may enter or change it"},
        {"a folder of another user (root gives it away)",
         [](const std::string& at, const std::string&) {
             ASSERT_EQ(::mkdir(at.c_str(), 0700), 0);
             // Giving a folder to another user takes root's rights, so without them the case is
             // skipped.
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
             }
         },
         ::geteuid() == 0 ? "Belongs to another user" : nullptr},
        {"a file",
         [](const std::string& at, const std::string&) { testing_support::WriteBytes(at, "x"); },
         "Is not a folder"},
    };
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.what);
        if (p.reason == nullptr) {
            continue;
        }
        p.plant(m_fallback, dir.Path());
        platform::ArchiveLock lock;
        EXPECT_EQ(lock.Take(dir / "photos.vsk", true), Outcome::Unavailable);
        EXPECT_EQ(lock.FailurePath(), m_fallback);
        EXPECT_EQ(lock.Reason(), p.reason);
        EXPECT_FALSE(lock.IsHeld());
        // Nothing was made in the folder the link leads to.
        EXPECT_TRUE(std::filesystem::is_empty(testing_support::PathOf(dir.Path())));
        // Removes a link itself and not the folder it leads to. The path must be free again, or
        // the next mkdir would fail.
        std::filesystem::remove_all(m_fallback);
    }
}

// Needs a run whose own XDG_RUNTIME_DIR is a folder the lock accepts: symlink refuses an empty
// target, and the last check expects that folder back.
TEST_F(RuntimeFolderTest, ARuntimeFolderThatIsNotTheUsersOwnIsPassedOverForTheTmpOne) {
    TempDir dir;
    const std::string open = dir / "open";
    const std::string link = dir / "link";
    const std::string theirs = dir / "theirs";
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    // With 0755 others can enter and list the folder but not write to it, and that is enough to
    // pass it over.
    ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(m_saved.c_str(), link.c_str()), 0);
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    }
    // An empty text stands for an unset variable. Without root the last entry repeats that case,
    // as theirs then belongs to the user after all.
    for (const std::string& runtime :
         {std::string(), std::string("relative"), open, link, root ? theirs : std::string()}) {
        SCOPED_TRACE(runtime);
        if (runtime.empty()) {
            ::unsetenv("XDG_RUNTIME_DIR");
        } else {
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
        std::string failurePath;
        std::string reason;
        // The first round has to create the folder; the later ones find it there and must accept
        // it as their own.
        EXPECT_EQ(platform::ArchiveLock::LockFolder(failurePath, reason), m_fallback) << reason;
        struct stat st {};
        // lstat does not follow links, so a link to a good folder would fail the checks below.
        ASSERT_EQ(::lstat(m_fallback.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
    // Nothing was written into the folders passed over.
    EXPECT_TRUE(std::filesystem::is_empty(testing_support::PathOf(open)));
    EXPECT_TRUE(std::filesystem::is_empty(testing_support::PathOf(theirs)));
    ::setenv("XDG_RUNTIME_DIR", m_saved.c_str(), 1);
    std::string failurePath;
    std::string reason;
    EXPECT_EQ(platform::ArchiveLock::LockFolder(failurePath, reason), m_saved);
}
#endif

} // namespace
