/*
 * Makes PAR 2.0 sets over small pieces in a temporary folder, damages them and compares what is
 * rebuilt byte for byte. The usual path is MakePieces, WriteSet, a loss, ReadSet and then a
 * Par2Repair; the fixture keeps the original bytes for the comparison at the end. Where the par2
 * program is installed, it checks and repairs these sets and its own set is repaired here, so that
 * the format is held against another implementation. Further tests cover refusals, which must
 * leave no files behind, sets made from the packed source, and a rebuild inside a joined output.
 */
#include "engine/recovery/ArchiveRecovery.h"
#include "engine/recovery/Par2Packet.h"
#include "engine/recovery/Par2Repair.h"
#include "engine/recovery/Par2SetReader.h"
#include "engine/recovery/Par2SetWriter.h"
#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/Sha256.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace recovery;
using testing_support::PathOf;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {

// The shell gives a status other than 0 when it finds no par2, so the tests that need the program
// are skipped instead of failing.
bool HavePar2() {
    return std::system("par2 --version > /dev/null 2>&1") == 0;
}

// Runs par2 quietly in folder; gives its exit status.
int RunPar2(const std::string& folder, const std::string& arguments) {
    // The cd comes before the redirection, so par2.log lands in the folder itself. There the
    // failure messages read it, and a count of the folder's files has to reckon with it.
    const std::string command = "cd '" + folder + "' && par2 " + arguments + " > par2.log 2>&1";
    const int status = std::system(command.c_str());
    // A par2 ended by a signal gives -1, which cannot be mistaken for an exit status, as those run
    // from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Holds a folder of pieces and what their bytes were when written. A test damages the files on
// disk while m_contents stays as it was, so it can still tell what a rebuild has to give.
class Par2SetTest : public ::testing::Test {
protected:
    // Pieces photos.vsk.001 ... of the given sizes, each with bytes of its own.
    void MakePieces(const std::vector<std::size_t>& sizes) {
        // Called again in a loop, this forgets the earlier pieces but leaves their files on disk;
        // the loops that need an empty folder clear it themselves.
        m_pieces.clear();
        m_contents.clear();
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "photos.vsk.%03zu", i + 1);
            m_pieces.push_back(name);
            // The pattern's seed differs from piece to piece (11, 12, 13 and so on), so a piece
            // rebuilt with another one's bytes would not pass.
            m_contents[name] =
                testing_support::PatternBytes(sizes[i], static_cast<unsigned>(i + 11));
            WriteBytes(m_dir / name, m_contents[name]);
        }
    }

    // The paths go to the writer in piece order. The index and the volumes are put beside the
    // pieces, where ReadSet looks for them.
    std::vector<std::string> WriteSet(std::size_t recovery) {
        std::vector<std::string> paths;
        for (const std::string& piece : m_pieces)
            paths.push_back(m_dir / piece);
        Par2SetWriter writer("photos.vsk", paths, recovery);
        writer.SetChunkSize(4096); // several rounds even for small pieces
        return writer.Write(m_dir.Path());
    }

    // Takes in the .par2 files in whatever order the folder lists them, so the result must not
    // depend on reading the index first. Subfolders are not searched.
    Par2SetReader ReadSet() const {
        Par2SetReader reader;
        for (const auto& entry : std::filesystem::directory_iterator(PathOf(m_dir.Path())))
            if (entry.path().extension() == ".par2")
                reader.ReadFile(testing_support::Utf8Of(entry.path()));
        return reader;
    }

    // A name that is not there is passed over without an error, so a misspelt one would leave the
    // set whole.
    void Remove(const std::string& name) const { std::filesystem::remove(PathOf(m_dir / name)); }

    // Compares with the bytes noted by MakePieces, good pieces included, so a repair that spoiled
    // a neighbour would show too.
    void ExpectAllPiecesAsWritten() const {
        for (const auto& [name, bytes] : m_contents)
            EXPECT_EQ(ReadBytes(m_dir / name), bytes) << name;
    }

    testing_support::TempDir m_dir;
    // Plain file names in piece order; the numbers in a Loss index into this list.
    std::vector<std::string> m_pieces;
    // The original bytes by piece name. A test that makes its pieces without MakePieces has to
    // fill this in itself.
    std::map<std::string, std::string> m_contents;
};

// A loss: pieces removed, a byte changed, a piece cut short, volumes removed.
struct Loss {
    const char* what;
    // The number of recovery slices the set is made with, before removedVolumes takes some away.
    std::size_t recovery;
    // These three lists count pieces from 0, so 2 stands for photos.vsk.003.
    std::vector<std::size_t> removed;
    std::vector<std::size_t> flipped;
    std::vector<std::size_t> shortened;
    // File names and not numbers, so that the index can be removed as well as a volume.
    std::vector<const char*> removedVolumes;
};

// Expects the pieces to be whole when it starts. The three lists of pieces should not overlap: a
// removed piece could not be read to be changed, and the tests add up the lists' sizes to know how
// many pieces are rebuilt.
void Damage(const std::string& folder, const std::vector<std::string>& pieces, const Loss& loss) {
    for (std::size_t i : loss.removed)
        std::filesystem::remove(PathOf(folder + "/" + pieces[i]));
    for (std::size_t i : loss.flipped) {
        std::string bytes = ReadBytes(folder + "/" + pieces[i]);
        // Flips one bit and keeps the length, so nothing but the content can give the change away.
        // In a piece of 30,000 bytes it is byte 15,000.
        bytes[bytes.size() / 2] ^= 0x40;
        WriteBytes(folder + "/" + pieces[i], bytes);
    }
    for (std::size_t i : loss.shortened) {
        std::string bytes = ReadBytes(folder + "/" + pieces[i]);
        // Leaves 28,999 bytes of 30,000 and 11,344 of the last piece's 12,345. A piece must be
        // longer than 1001 bytes: with a shorter one the subtraction would wrap round and substr
        // would keep it whole.
        WriteBytes(folder + "/" + pieces[i], bytes.substr(0, bytes.size() - 1001));
    }
    for (const char* volume : loss.removedVolumes)
        std::filesystem::remove(PathOf(folder + "/" + volume));
}

// The largest piece is a multiple of 4, so a slice is 30,000 bytes and each piece is one slice;
// the last is shorter than its slice. That is why the tests can count lost pieces as lost slices.
const std::vector<std::size_t> kSizes = {30000, 30000, 30000, 30000, 12345};

// Gives 21 losses: 5 single pieces, the 10 pairs of five pieces, and 6 of other kinds. In each one
// the damaged pieces are exactly as many as the recovery slices left, so a repair that failed to
// use one of them could not succeed.
std::vector<Loss> TableOfLosses() {
    std::vector<Loss> losses;
    for (std::size_t i = 0; i < kSizes.size(); ++i)
        losses.push_back({"one piece lost", 1, {i}, {}, {}, {}});
    for (std::size_t i = 0; i < kSizes.size(); ++i)
        for (std::size_t j = i + 1; j < kSizes.size(); ++j)
            losses.push_back({"two pieces lost", 2, {i, j}, {}, {}, {}});
    losses.push_back({"a byte changed mid-piece", 1, {}, {2}, {}, {}});
    losses.push_back({"a piece cut short", 1, {}, {}, {1}, {}});
    losses.push_back({"the last, shorter piece cut short", 1, {}, {}, {4}, {}});
    // One of two volumes goes with the piece, which leaves one slice for one loss.
    losses.push_back(
        {"a recovery volume and a piece lost", 2, {3}, {}, {}, {"photos.vsk.vol0+1.par2"}});
    // The index holds no recovery slice, so three are still there for three pieces. What the index
    // told about the files has to come from the volumes, which repeat its packets.
    losses.push_back(
        {"the index and three pieces lost", 3, {0, 2, 4}, {}, {}, {"photos.vsk.par2"}});
    losses.push_back({"a changed byte, a short piece, a lost one", 3, {0}, {1}, {4}, {}});
    return losses;
}

} // namespace

TEST_F(Par2SetTest, VolumesAreNamedAsPar2NamesThem) {
    // The numbers are padded to a common width so that the names sort in order: 3 is written 03 in
    // a set of 12, and 10 is written 010 in one of 120, where the count 5 becomes 05 beside counts
    // of up to 20.
    EXPECT_EQ(Par2SetWriter::VolumeName("photos.vsk", 0, 1, 2, 1), "photos.vsk.vol0+1.par2");
    EXPECT_EQ(Par2SetWriter::VolumeName("photos.vsk", 3, 1, 12, 1), "photos.vsk.vol03+1.par2");
    EXPECT_EQ(Par2SetWriter::VolumeName("photos.vsk", 10, 5, 120, 20), "photos.vsk.vol010+05.par2");
    MakePieces({100, 200, 300});
    const std::vector<std::string> written = WriteSet(3);
    // The order counts as well as the names: the index comes first and the volumes follow by
    // exponent.
    EXPECT_EQ(written, (std::vector<std::string>{
                           m_dir / "photos.vsk.par2", m_dir / "photos.vsk.vol0+1.par2",
                           m_dir / "photos.vsk.vol1+1.par2", m_dir / "photos.vsk.vol2+1.par2"}));
}

TEST_F(Par2SetTest, Par2FindsEveryFileOfAVeskSetCorrect) {
    if (!HavePar2())
        GTEST_SKIP() << "par2 is not installed";
    for (std::size_t count : {3u, 7u, 11u}) {
        for (std::size_t recovery = 1; recovery <= 3; ++recovery) {
            std::vector<std::size_t> sizes(count, 40000);
            sizes.back() = 17 + count; // the last piece shorter, not a multiple of 4
            MakePieces(sizes);
            WriteSet(recovery);
            // par2 verify exits with 0 when it finds the files correct, and with another status
            // when a repair would be needed.
            EXPECT_EQ(RunPar2(m_dir.Path(), "verify photos.vsk.par2"), 0)
                << count << " pieces, " << recovery
                << " recovery: " << ReadBytes(m_dir / "par2.log");
            // Each volume alone carries what par2 needs to check the set.
            Remove("photos.vsk.par2");
            EXPECT_EQ(RunPar2(m_dir.Path(), "verify photos.vsk.vol0+1.par2"), 0)
                << count << " pieces, " << recovery << " recovery, from a volume alone";
        }
    }
}

TEST_F(Par2SetTest, Par2RepairsAVeskSetByteForByte) {
    if (!HavePar2())
        GTEST_SKIP() << "par2 is not installed";
    for (const Loss& loss : TableOfLosses()) {
        MakePieces(kSizes);
        WriteSet(loss.recovery);
        Damage(m_dir.Path(), m_pieces, loss);
        // par2 has to be given a file that exists, so a loss that takes the index starts from the
        // first volume. Looking at the first removed name is enough, as no loss in the table
        // removes more than one.
        const std::string index =
            loss.removedVolumes.empty() || std::string(loss.removedVolumes[0]) != "photos.vsk.par2"
                ? "photos.vsk.par2"
                : "photos.vsk.vol0+1.par2";
        EXPECT_EQ(RunPar2(m_dir.Path(), "repair " + index), 0)
            << loss.what << ": " << ReadBytes(m_dir / "par2.log");
        ExpectAllPiecesAsWritten();
        // The pieces have the same bytes in each round, so the sets share one set ID and a volume
        // left over would count as a further recovery slice. After a pair of losses, vol1+1 would
        // help out the next round, which is meant to have just one slice.
        for (const auto& entry : std::filesystem::directory_iterator(PathOf(m_dir.Path())))
            std::filesystem::remove(entry.path());
    }
}

TEST_F(Par2SetTest, VeskRebuildsATableOfLossesByteForByte) {
    for (const Loss& loss : TableOfLosses()) {
        SCOPED_TRACE(loss.what);
        MakePieces(kSizes);
        WriteSet(loss.recovery);
        Damage(m_dir.Path(), m_pieces, loss);
        const Par2SetReader set = ReadSet();
        Par2Repair repair(set, {m_dir.Path()});
        repair.SetChunkSize(4096); // several rounds over each slice
        // Asked before Rebuild, while the damage is still on disk; the answers come from the
        // checks of the pieces and the recovery slices found.
        EXPECT_TRUE(repair.NeedsRepair());
        EXPECT_TRUE(repair.Repairable());
        const std::vector<std::string> written = repair.Rebuild(m_dir.Path());
        // A path comes back for each damaged piece and none for a good one. For the mixed loss at
        // the end of the table that is 1 + 1 + 1 = 3.
        EXPECT_EQ(written.size(),
                  loss.removed.size() + loss.flipped.size() + loss.shortened.size());
        ExpectAllPiecesAsWritten();
        // Emptied for the same reason as in the test with par2: ReadSet takes in whatever .par2
        // files it finds.
        for (const auto& entry : std::filesystem::directory_iterator(PathOf(m_dir.Path())))
            std::filesystem::remove(entry.path());
    }
}

TEST_F(Par2SetTest, RebuiltPiecesGoToAnotherFolderFromSeveralFolders) {
    MakePieces(kSizes);
    WriteSet(2);
    std::filesystem::create_directory(PathOf(m_dir / "disk2"));
    std::filesystem::create_directory(PathOf(m_dir / "out"));
    // The piece is good but lies in the second folder, so it has to be found there and must not be
    // counted as lost.
    std::filesystem::rename(PathOf(m_dir / m_pieces[2]), PathOf(m_dir / ("disk2/" + m_pieces[2])));
    Remove(m_pieces[0]);
    Remove(m_pieces[4]);
    const Par2SetReader set = ReadSet();
    Par2Repair repair(set, {m_dir.Path(), m_dir / "disk2"});
    ASSERT_EQ(repair.Checks().size(), 5u);
    // The checks come in the set's order, by file ID.
    std::map<std::string, Par2FileCheck> checks;
    // Put into a map by name, as a position in Checks says nothing about the piece's number.
    for (const Par2FileCheck& check : repair.Checks())
        checks[check.name] = check;
    EXPECT_EQ(checks[m_pieces[0]].status, Par2FileStatus::Missing);
    // A missing piece has no path, while a good one tells the folder it was found in.
    EXPECT_EQ(checks[m_pieces[0]].path, "");
    EXPECT_EQ(checks[m_pieces[2]].status, Par2FileStatus::Good);
    EXPECT_EQ(checks[m_pieces[2]].path, m_dir / ("disk2/" + m_pieces[2]));
    EXPECT_EQ(checks[m_pieces[3]].path, m_dir / m_pieces[3]);
    EXPECT_EQ(repair.LostSlices(), 2u);
    // Rebuilt from pieces in two folders into a third that held nothing. The good third piece is
    // used for the rebuild but not copied there.
    EXPECT_EQ(repair.Rebuild(m_dir / "out").size(), 2u);
    EXPECT_EQ(ReadBytes(m_dir / ("out/" + m_pieces[0])), m_contents[m_pieces[0]]);
    EXPECT_EQ(ReadBytes(m_dir / ("out/" + m_pieces[4])), m_contents[m_pieces[4]]);
    EXPECT_FALSE(std::filesystem::exists(PathOf(m_dir / ("out/" + m_pieces[2]))));
}

TEST_F(Par2SetTest, OneLossMoreThanTheRecoverySlicesIsRefusedNamingWhatIsMissing) {
    MakePieces(kSizes);
    WriteSet(2);
    Remove(m_pieces[1]);
    Remove(m_pieces[3]);
    std::string bytes = ReadBytes(m_dir / m_pieces[4]);
    // The damage keeps the length and the name, so the message has to list this piece as damaged
    // and not as missing.
    bytes[5] ^= 1;
    WriteBytes(m_dir / m_pieces[4], bytes);
    const Par2SetReader set = ReadSet();
    Par2Repair repair(set, {m_dir.Path()});
    // Repairable tells the caller beforehand, and Rebuild must still refuse if it is called all
    // the same.
    EXPECT_FALSE(repair.Repairable());
    try {
        repair.Rebuild(m_dir.Path());
        FAIL() << "three lost slices were rebuilt from two";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "3 slices lost (missing: photos.vsk.002, photos.vsk.004; damaged: "
                     "photos.vsk.005) and only 2 recovery slices found: too few to rebuild them");
    }
    // Nothing written, the damaged piece left as it was.
    EXPECT_FALSE(std::filesystem::exists(PathOf(m_dir / m_pieces[1])));
    EXPECT_EQ(ReadBytes(m_dir / m_pieces[4]), bytes);
    // Three pieces are left of five, with the index and two volumes: 6 files. A temporary left by
    // the refused rebuild would make it 7.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(PathOf(m_dir.Path())))
        ++files;
    EXPECT_EQ(files, 3u + 1u + 2u);
}

TEST_F(Par2SetTest, DamagedPacketsAreSkippedAndTheRestIsUsed) {
    MakePieces(kSizes);
    WriteSet(2);
    // A byte changed in the first volume's recovery data: that slice is
    // gone, the critical packets after it still count, and the second
    // volume rebuilds the lost piece.
    std::string volume = ReadBytes(m_dir / "photos.vsk.vol0+1.par2");
    // The recovery data starts after 64 bytes of header and 4 of exponent and is 30,000 bytes
    // long, so byte 1000 lies well inside it. The packet's MD5 no longer fits, but its length
    // does, so the reader can go on to the packet after it.
    volume[1000] ^= 1;
    WriteBytes(m_dir / "photos.vsk.vol0+1.par2", volume);
    Remove("photos.vsk.par2");
    Remove(m_pieces[2]);
    const Par2SetReader set = ReadSet();
    EXPECT_EQ(set.DamagedPackets(), 1u);
    ASSERT_EQ(set.RecoverySlices().size(), 1u);
    // The slices are keyed by exponent: 0 was in the damaged volume, so the one left is 1.
    EXPECT_EQ(set.RecoverySlices().begin()->first, 1u);
    Par2Repair repair(set, {m_dir.Path()});
    repair.Rebuild(m_dir.Path());
    ExpectAllPiecesAsWritten();
}

TEST_F(Par2SetTest, VeskRepairsASetMadeByPar2) {
    if (!HavePar2())
        GTEST_SKIP() << "par2 is not installed";
    for (std::size_t recovery = 1; recovery <= 3; ++recovery) {
        MakePieces(kSizes);
        std::string names;
        for (const std::string& piece : m_pieces)
            names += " " + piece;
        // The block size of 30,000 again makes each piece one slice. With -n1 the slices go into a
        // single volume, so the reader has to take up to three recovery packets from one file,
        // which a set with one slice to a volume does not ask of it.
        ASSERT_EQ(RunPar2(m_dir.Path(), "create -q -s30000 -c" + std::to_string(recovery) +
                                            " -n1 photos.vsk.par2" + names),
                  0)
            << ReadBytes(m_dir / "par2.log");
        // Takes pieces 0, 2 and 4 as the recovery grows. With three slices that is as many losses
        // as can be made good, the shorter last piece among them.
        for (std::size_t i = 0; i < recovery; ++i)
            Remove(m_pieces[i * 2]);
        const Par2SetReader set = ReadSet();
        Par2Repair repair(set, {m_dir.Path()});
        EXPECT_EQ(repair.LostSlices(), recovery);
        EXPECT_EQ(repair.RecoverySlicesFound(), recovery);
        repair.Rebuild(m_dir.Path());
        ExpectAllPiecesAsWritten();
        for (const auto& entry : std::filesystem::directory_iterator(PathOf(m_dir.Path())))
            std::filesystem::remove(entry.path());
    }
}

TEST_F(Par2SetTest, ASetNamingAFileOutsideItsFolderIsRefused) {
    // Two names lead out of the folder or into another, one is the parent folder itself and one is
    // empty. Joined to an output folder, none of them would be a file directly in it.
    for (const std::string name : {"../outside", "sub/piece", "..", ""}) {
        // A set of one file, its packets made by hand.
        const std::string bytes = "some bytes";
        std::string idInput;
        // A file ID is the MD5 of three things in a row: the MD5 of the file's first 16 KiB, its
        // length and its name. These ten bytes are shorter than 16 KiB, so the MD5 of the whole
        // file serves for both.
        Par2Packet::AppendDigest(idInput, Md5::Of(bytes.data(), bytes.size()));
        Par2Packet::AppendU64(idInput, bytes.size());
        idInput += name;
        const Md5::Digest fileId = Md5::Of(idInput.data(), idInput.size());
        std::string main;
        // The slice size is 12, ten bytes rounded up to a multiple of 4. After it come the number
        // of files and their IDs.
        Par2Packet::AppendU64(main, 12);
        Par2Packet::AppendU32(main, 1);
        Par2Packet::AppendDigest(main, fileId);
        // The set ID is the MD5 of the main packet's body, so that body has to be finished before
        // a packet can be built.
        const Md5::Digest setId = Md5::Of(main.data(), main.size());
        std::string description;
        Par2Packet::AppendDigest(description, fileId);
        Par2Packet::AppendDigest(description, Md5::Of(bytes.data(), bytes.size()));
        Par2Packet::AppendDigest(description, Md5::Of(bytes.data(), bytes.size()));
        Par2Packet::AppendU64(description, bytes.size());
        Par2Packet::AppendPadded(description, name);
        std::string checksums;
        Par2Packet::AppendDigest(checksums, fileId);
        // Room for the MD5 and CRC-32 of one slice, 16 + 4 bytes. They are left at zero because
        // the name has to be refused before the contents matter.
        checksums.append(20, '\0');
        WriteBytes(m_dir / "evil.par2",
                   Par2Packet::Build(setId, Par2Packet::kMainType, main) +
                       Par2Packet::Build(setId, Par2Packet::kFileDescriptionType, description) +
                       Par2Packet::Build(setId, Par2Packet::kSliceChecksumType, checksums));
        // The reader hands the name on as it stands; the refusal belongs to Par2Repair, and comes
        // from its constructor, before a rebuild can be asked for.
        const Par2SetReader set = ReadSet();
        ASSERT_EQ(set.Files().size(), 1u);
        EXPECT_EQ(set.Files()[0].name, name);
        try {
            Par2Repair repair(set, {m_dir.Path()});
            FAIL() << "a set naming \"" << name << "\" was taken";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "the recovery set names a file \"" + name +
                          "\" that is not a plain file name: it is not rebuilt");
        }
    }
}

TEST_F(Par2SetTest, ARebuiltSliceThatFailsItsChecksumsIsNeverWritten) {
    MakePieces(kSizes);
    WriteSet(1);
    // Recovery data changed and its packet's MD5 made to fit: only the
    // rebuilt slice's own checksums can tell.
    std::string volume = ReadBytes(m_dir / "photos.vsk.vol0+1.par2");
    // Byte 100 of the recovery data, behind the packet's header and the exponent.
    volume[Par2Packet::kHeaderSize + 4 + 100] ^= 1;
    // The packet's length stands at byte 8, its MD5 at bytes 16 to 31, and the MD5 covers the
    // packet from byte 32 to its end. It is reckoned after the change, so the reader finds nothing
    // wrong with the packet.
    const std::uint64_t length = Par2Packet::U64At(volume, 8);
    const Md5::Digest md5 = Md5::Of(volume.data() + 32, length - 32);
    volume.replace(16, 16, reinterpret_cast<const char*>(md5.data()), 16);
    WriteBytes(m_dir / "photos.vsk.vol0+1.par2", volume);
    Remove(m_pieces[1]);
    const Par2SetReader set = ReadSet();
    EXPECT_EQ(set.DamagedPackets(), 0u);
    Par2Repair repair(set, {m_dir.Path()});
    try {
        repair.Rebuild(m_dir.Path());
        FAIL() << "a rebuilt slice with wrong bytes was taken";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "slice 1 of photos.vsk.002 was rebuilt but does not match its checksums: a "
                     "recovery volume or another piece is damaged");
    }
    // The slice is checked before the piece takes its name, so a wrong one leaves the piece
    // missing as it was. Four pieces, the index and one volume remain.
    EXPECT_FALSE(std::filesystem::exists(PathOf(m_dir / m_pieces[1])));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(PathOf(m_dir.Path())))
        ++files;
    EXPECT_EQ(files, 4u + 2u); // no temporary left behind
}

namespace {

std::string Sha256Of(const std::string& bytes) {
    platform::Sha256 sha256;
    sha256.Add(bytes.data(), bytes.size());
    return sha256.HexDigest();
}

// Counts the entries directly in the folder, a subfolder as one, and does not look inside it.
std::size_t FilesIn(const std::string& folder) {
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(PathOf(folder)))
        ++files;
    return files;
}

} // namespace

// After a pack the set is made from the source read again, each piece's part
// of it checked against the piece's checksum: the same files as from the
// pieces themselves; a source changed since is refused and leaves nothing.
TEST_F(Par2SetTest, ASetFromTheSourceIsTheSetOfItsPiecesAndAChangedSourceLeavesNothing) {
    // The first piece is shorter than the full ones, as it is when the description shares its
    // disk, so the pieces do not start at multiples of 30,000 in the source.
    const std::vector<std::size_t> sizes = {21000, 30000, 30000, 30000, 7777};
    std::string source;
    for (std::size_t size : sizes)
        source += testing_support::PatternBytes(size, static_cast<unsigned>(source.size()));
    std::filesystem::create_directory(PathOf(m_dir / "pieces"));
    std::filesystem::create_directory(PathOf(m_dir / "source"));
    WriteBytes(m_dir / "source/photos.tar", source);
    std::vector<Par2Input> inputs;
    std::vector<std::string> paths;
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string name = "photos.00" + std::to_string(i + 1);
        const std::string bytes = source.substr(offset, sizes[i]);
        WriteBytes(m_dir / ("pieces/" + name), bytes);
        paths.push_back(m_dir / ("pieces/" + name));
        // An input is a name, the file to read, the place and length of the piece in it, and the
        // digest those bytes must have. The five inputs name the same file at offsets 0, 21,000,
        // 51,000, 81,000 and 111,000.
        inputs.push_back({name, m_dir / "source/photos.tar", offset, sizes[i], Sha256Of(bytes)});
        offset += sizes[i];
    }
    Par2SetWriter fromPieces("photos.vsk", paths, 2, 2);
    fromPieces.SetChunkSize(4096);
    fromPieces.Write(m_dir / "pieces");
    Par2SetWriter fromSource("photos.vsk", inputs, 2, 3);
    // 5 inputs and two rounds of 2 recovery ranges: 9 buffers of 1000 bytes, chunks of 960.
    fromSource.SetMemoryLimit(9 * 1000);
    // 9000 bytes over 9 buffers would allow 1000 each; 960 is the next multiple of 64 below. The
    // writer over the pieces uses 4096, so the comparison also shows that the chunk size leaves no
    // trace in the files.
    EXPECT_EQ(fromSource.ChunkSize(), 960u);
    const std::vector<std::string> written =
        fromSource.Write(m_dir / "source", {m_dir / "source", m_dir / "source"}, false);
    ASSERT_EQ(written.size(), 3u);
    for (const std::string& path : written)
        EXPECT_EQ(ReadBytes(path),
                  ReadBytes(m_dir / ("pieces/" + testing_support::Utf8Of(PathOf(path).filename()))))
            << path;
    if (HavePar2()) {
        EXPECT_EQ(RunPar2(m_dir / "pieces", "verify photos.vsk.par2"), 0);
    }

    // Removed so that the count at the end can tell whether the refused second run left a file.
    for (const std::string& path : written)
        std::filesystem::remove(PathOf(path));
    // The third piece starts at 51,000, so this is its sixth byte. The two pieces before it still
    // match, and the message has to name photos.003.
    source[30000 + 21000 + 5] ^= 1; // in the third piece
    WriteBytes(m_dir / "source/photos.tar", source);
    try {
        fromSource.Write(m_dir / "source");
        FAIL() << "a set was made from a changed source";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  m_dir / "source/photos.tar" +
                      ": the bytes of photos.003 are no longer those packed: the file changed");
    }
    // Just photos.tar is left, with neither an index nor a volume begun before the change was
    // found.
    EXPECT_EQ(FilesIn(m_dir / "source"), 1u);
}

// Lowers the process's limit on open files for the life of the object.
class OpenFileLimit {
public:
    explicit OpenFileLimit(rlim_t files) {
        // The limits found are kept whole, the hard one too, for the destructor to put back.
        getrlimit(RLIMIT_NOFILE, &m_before);
        rlimit lowered = m_before;
        lowered.rlim_cur = files;
        // The program raises its own soft limit to the hard one: as root the
        // hard one is lowered too (and raised again afterwards).
        if (geteuid() == 0)
            lowered.rlim_max = files;
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    // Also runs when a failed ASSERT leaves the test early, so the tests after it do not inherit
    // the low limit.
    ~OpenFileLimit() { setrlimit(RLIMIT_NOFILE, &m_before); }

private:
    rlimit m_before{};
};

// Sets of more pieces than the process may have files open, made and
// repaired with a little memory; the checksum file's digest is a proof of
// its own.
TEST_F(Par2SetTest, ManyPiecesInLittleMemoryAndTheChecksumFileAsAProof) {
    // 150 is fewer than the 200 pieces, so neither the writer nor the repair can hold them open
    // together. The object stands first and is destroyed last, so the limit covers the whole test.
    const OpenFileLimit limit(150);
    std::vector<std::size_t> sizes(200, 3000);
    sizes.back() = 1234;
    MakePieces(sizes);
    std::vector<std::string> paths;
    for (const std::string& piece : m_pieces)
        paths.push_back(m_dir / piece);
    Par2SetWriter writer("photos.vsk", paths, 2);
    writer.SetMemoryLimit(64 * 1024);
    // Reckoned as in the test before: 200 inputs and two times 2 recovery ranges are 204 buffers,
    // 65,536 / 204 is 321, and the next multiple of 64 below is 320.
    EXPECT_EQ(writer.ChunkSize(), 320u);
    writer.Write(m_dir.Path());
    if (HavePar2()) {
        EXPECT_EQ(RunPar2(m_dir.Path(), "verify photos.vsk.par2"), 0)
            << ReadBytes(m_dir / "par2.log");
    }
    Remove(m_pieces[17]);
    Remove(m_pieces[199]);

    std::map<std::string, std::string> digests;
    for (const auto& [name, bytes] : m_contents)
        digests[name] = Sha256Of(bytes);
    {
        // A checksum file that is another archive's: nothing takes a name.
        std::map<std::string, std::string> wrong = digests;
        // One line is wrong, that of photos.vsk.200. photos.vsk.018 is rebuilt correctly and still
        // must not take its name, because the two are judged together.
        wrong[m_pieces[199]] = Sha256Of("something else");
        Par2Repair repair(ReadSet(), {m_dir.Path()});
        repair.SetExpectedSha256(wrong);
        try {
            repair.Rebuild(m_dir.Path());
            FAIL() << "a piece against its checksum line was taken";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "photos.vsk.200 was rebuilt but does not match its line in "
                                       "the checksum file: the checksum file is not this "
                                       "recovery set's");
        }
        EXPECT_EQ(FilesIn(m_dir.Path()), 198u + 3u + 1u); // par2.log
    }
    Par2Repair repair(ReadSet(), {m_dir.Path()});
    // Less than 82 bytes for each of the 200 pieces if shared evenly, so a slice of 3000 bytes has
    // to be rebuilt in many rounds.
    repair.SetMemoryLimit(16 * 1024);
    repair.SetExpectedSha256(digests);
    EXPECT_EQ(repair.Rebuild(m_dir.Path()).size(), 2u);
    ExpectAllPiecesAsWritten();
}

// The pack run's call: the index on the description's disk, each volume on
// a recovery disk of its own, from the source as it was packed; a source
// touched since (its bytes the same) is not taken, and nothing is left.
TEST_F(Par2SetTest, APackRunsRecoveryDisksFromItsSourceAndNotFromAChangedOne) {
    const std::string source = testing_support::PatternBytes(50000, 3);
    for (const char* folder : {"disk", "rec1", "rec2", "out"})
        std::filesystem::create_directory(PathOf(m_dir / folder));
    WriteBytes(m_dir / "photos.tar", source);
    PackedSource packed;
    packed.sourcePath = m_dir / "photos.tar";
    // Taken while the source is as it was packed; WriteFromSource holds the file against it later.
    packed.identity = platform::IdentityOfTarget(packed.sourcePath);
    packed.descriptionPath = m_dir / "disk/photos.vsk";
    packed.lengths = ArchiveRecovery::PieceLengths(source.size(), 16384, 1024);
    // The first piece leaves 1024 bytes of its 16,384 free, which makes 15,360. Two full pieces
    // follow, and 50,000 - 15,360 - 2 * 16,384 = 1872 bytes are left for the last.
    EXPECT_EQ(packed.lengths, (std::vector<std::uint64_t>{15360, 16384, 16384, 1872}));
    std::uint64_t offset = 0;
    for (std::size_t k = 0; k < packed.lengths.size(); ++k) {
        packed.pieces.push_back("photos.00" + std::to_string(k + 1));
        const std::string bytes = source.substr(offset, packed.lengths[k]);
        packed.sha256.push_back(Sha256Of(bytes));
        // The pieces exist only in memory for now; the test puts two of them on disk later and
        // compares the other two with what is rebuilt.
        m_contents[packed.pieces.back()] = bytes;
        offset += packed.lengths[k];
    }
    const std::vector<std::string> written = ArchiveRecovery::WriteFromSource(
        packed, 2, m_dir / "disk", {m_dir / "rec1", m_dir / "rec2"}, 64 * 1024);
    EXPECT_EQ(written, (std::vector<std::string>{m_dir / "disk/photos.vsk.par2",
                                                 m_dir / "rec1/photos.vsk.vol0+1.par2",
                                                 m_dir / "rec2/photos.vsk.vol1+1.par2"}));
    // Two pieces lost: the two recovery disks rebuild them.
    WriteBytes(m_dir / "disk/photos.002", m_contents["photos.002"]);
    WriteBytes(m_dir / "disk/photos.003", m_contents["photos.003"]);
    ArchiveFiles archive{m_dir / "disk/photos.vsk", packed.pieces, packed.sha256};
    // photos.001 and photos.004 were not put on any disk, so two slices are missing. The two that
    // can replace them lie in different folders, so both recovery disks have to be searched.
    const RecoveryCheck check =
        ArchiveRecovery::Check(archive, {m_dir / "disk", m_dir / "rec1", m_dir / "rec2"});
    EXPECT_EQ(check.Summary(), "2 pieces missing, 2 recovery slices here: repairable");
    // The last piece must come back with its own 1872 bytes, although its slice is 16,384 long.
    EXPECT_EQ(ArchiveRecovery::Rebuild(archive, {m_dir / "disk", m_dir / "rec1", m_dir / "rec2"},
                                       m_dir / "out", 1 << 20),
              (std::vector<std::string>{m_dir / "out/photos.001", m_dir / "out/photos.004"}));
    EXPECT_EQ(ReadBytes(m_dir / "out/photos.001"), m_contents["photos.001"]);
    EXPECT_EQ(ReadBytes(m_dir / "out/photos.004"), m_contents["photos.004"]);

    for (const std::string& path : written)
        std::filesystem::remove(PathOf(path));
    // The digests would still fit, so a refusal here can come from the file's identity alone.
    WriteBytes(m_dir / "photos.tar", source); // the same bytes, written again
    try {
        ArchiveRecovery::WriteFromSource(packed, 2, m_dir / "disk",
                                         {m_dir / "rec1", m_dir / "rec2"}, 64 * 1024);
        FAIL() << "recovery data was made from a source written since";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  m_dir / "photos.tar" +
                      ": the file is not the one packed, or it has changed since: its recovery "
                      "data cannot be made from it");
    }
    EXPECT_EQ(FilesIn(m_dir / "rec1") + FilesIn(m_dir / "rec2"), 0u);
    // The two pieces written by hand; the index was removed and must not have come back.
    EXPECT_EQ(FilesIn(m_dir / "disk"), 2u);
}

// The unpack run's rebuild: the pieces joined into one output, the lost ones'
// places zeros, rebuilt in place from the output read back (in rounds of a
// few KiB, shared among threads); a joined piece that is wrong there shows in
// the rebuilt slices' checksums, and nothing beside the output is made.
TEST_F(Par2SetTest, LostPiecesAreRebuiltInTheirPlacesInTheOutputTheyWereJoinedInto) {
    MakePieces({7000, 7000, 7000, 7000, 2345});
    WriteSet(2);
    struct Case {
        const char* what;
        std::vector<std::size_t> lost;
        // The pieces are numbered from 0 to 4, so 5 matches none of them in the loop.
        std::size_t wrongByteIn; // a joined piece with a byte changed, or none (5)
        // Part of the message expected, or null where the rebuild has to succeed.
        const char* failure;
    } cases[] = {
        {"one lost", {1}, 5, nullptr},
        {"two lost, the last among them", {0, 4}, 5, nullptr},
        {"a joined piece wrong",
         {2},
         3,
         "was rebuilt but does not match its checksums: a recovery volume or another piece is "
         "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string joined;
        std::vector<Par2JoinedPiece> pieces;
        for (std::size_t i = 0; i < m_pieces.size(); ++i) {
            const bool lost = std::find(c.lost.begin(), c.lost.end(), i) != c.lost.end();
            // The length joined so far is where this piece starts: with pieces of 7000 bytes the
            // third begins at 14,000. It has to be noted before the bytes are added.
            pieces.push_back({m_pieces[i], joined.size(), lost});
            std::string bytes = m_contents[m_pieces[i]];
            if (lost)
                bytes.assign(bytes.size(), '\0');
            // This piece is not marked as lost, so the repair is told that it is good and reckons
            // with the wrong byte.
            if (i == c.wrongByteIn)
                bytes[100] ^= 0x01;
            joined += bytes;
        }
        const std::string path = m_dir / "out/photos.tar";
        std::filesystem::create_directories(PathOf(m_dir / "out"));
        platform::File writer;
        ASSERT_TRUE(writer.Create(path)) << writer.FailureReason();
        writer.Write(joined.data(), joined.size());
        platform::File reader;
        // A second handle on the file being written, before it is committed: the repair reads the
        // joined pieces through this one and writes the lost ones through the other.
        ASSERT_TRUE(reader.OpenWritten(writer)) << reader.FailureReason();
        // Given the two handles and the places of the pieces instead of folders to search, so the
        // whole pieces still lying in m_dir are not used as a source.
        Par2Repair repair(ReadSet(), reader, writer, pieces, 3);
        EXPECT_TRUE(repair.Repairable());
        repair.SetMemoryLimit(16 * 1024); // rounds of a few KiB, shared among the three threads
        std::map<std::string, std::string> digests;
        for (const auto& [name, bytes] : m_contents)
            digests[name] = Sha256Of(bytes);
        repair.SetExpectedSha256(digests);
        if (c.failure != nullptr) {
            try {
                repair.RebuildInPlace();
                FAIL() << "a rebuild from a wrong piece was taken";
            } catch (const std::runtime_error& error) {
                EXPECT_NE(std::string(error.what()).find(c.failure), std::string::npos)
                    << error.what();
            }
            // Skips the commit, as an output with a piece that failed its checksums is not to be
            // kept.
            continue;
        }
        repair.RebuildInPlace();
        reader.Close();
        ASSERT_TRUE(writer.Commit(true, false)) << writer.FailureReason();
        std::string expected;
        for (const std::string& name : m_pieces)
            expected += m_contents[name];
        // Compares the whole output, so it shows both that the zeros were replaced and that the
        // pieces beside them were left alone, including where the short last piece ends.
        EXPECT_EQ(ReadBytes(path), expected);
        EXPECT_EQ(FilesIn(m_dir / "out"), 1u);
        // Clears the way for the next case, which creates the same path again.
        std::filesystem::remove(PathOf(path));
    }
    ExpectAllPiecesAsWritten();
}
