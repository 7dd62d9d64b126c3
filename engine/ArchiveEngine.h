#pragma once

#include "engine/ChecksumVerdict.h"
#include "engine/CopyCounter.h"
#include "engine/PackSource.h"
#include "engine/PieceHashPool.h"
#include "engine/PieceSighting.h"
#include "engine/PieceTrouble.h"
#include "platform/ArchiveLock.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Sha256.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace engine {
class HashingCopy;
}

// The result of every engine operation but CloseSource. Callers compare the numbers.
enum class EngineResult : int {
    Ok = 0,
    OpenFailed = 2,     // a file to be read cannot be opened
    Finished = 3,       // the last piece has been written or joined
    CreateFailed = 4,   // a file to be written cannot be created
    VersionTooNew = 5,  // the description needs a newer version than 1
    NotAnArchive = 6,   // no description in either form, or a damaged one
    NextPiece = 9,      // one piece is done and more follow
    UnexpectedEnd = 10, // the source ended before the length it had when packing began
    NoMemory = 11,      // the transfer buffer cannot be allocated
    BlankArchive = 12,  // the description file is empty
    // Refusals that protect the user's data; nothing is created or left open.
    // (TooManyPieces comes from PackNextPiece too, for a source read to its
    // end that goes on after piece 65,535: those pieces stay.)
    TooManyPieces = 13,      // BeginPack: more than 65,535 pieces would be needed
    EmptySource = 14,        // BeginPack: the source holds no bytes
    PieceTooSmall = 15,      // BeginPack: the piece size leaves no room beside the reserve
    NoPieces = 16,           // BeginUnpack: the archive records no pieces
    OverwritesSource = 17,   // BeginPack: the description or a piece would replace the source
    OverwritesArchive = 18,  // BeginUnpack: the output would replace a file of the archive
    DescriptionIsPiece = 19, // BeginPack: the description would be written over one of its pieces
    // A file already has the name that the next piece, the description or the
    // output would take (m_strFailurePath); nothing was read or written for it.
    // The caller asks, sets m_bReplaceExisting and calls the operation again.
    ReplacesFile = 20,
    // UnpackNextPiece: the piece's length does not fit the pieces opened before
    // it (m_strFailureReason says how); it was not joined. The caller may set
    // m_bIgnoreLengths and call again to join it all the same.
    LengthMismatch = 21,
    SourceChanged = 22, // PackNextPiece: the source grew while it was packed; no piece beyond it
    NameNotInText = 23, // BeginPack: the stored name cannot be read back from a text description
    NotAFile = 24,      // a folder, FIFO, device or socket has a name Vesk would write
    // PackNextPiece, UnpackNextPiece: m_bStopRequested was set during the call;
    // the piece in progress was given up, as at a Cancel.
    Stopped = 25,
    // PackNextPiece, with m_bCheckFreeSpace: the folder has room for fewer
    // bytes (m_nFreeBytes) than the piece, or without prompting the whole
    // archive, needs (m_nNeededBytes); nothing was read or written. The
    // caller offers another disk, or sets m_bIgnoreFreeSpace and calls again.
    NoRoom = 26,
    // PackNextPiece with prompting: the disk filled up in the middle of the
    // piece (or had no folder entry or inode for it), or went away under it
    // (m_bDiskRemoved); the partial piece is removed and the source is back
    // where the piece began, so the same piece can go onto another disk.
    // WriteDescription: the description or the checksum file found no room
    // (or no disk); neither of the two is left there, and both may be written
    // on another disk (m_strNextPackDir).
    DiskFull = 27,
    // BeginPack with m_bWriteChecksums and the include flag: the checksum file
    // cannot fit on the first disk beside the first piece and the description.
    ChecksumsDoNotFit = 28,
    // UnpackNextPiece: the piece does not match its checksum (m_strFailurePath,
    // m_strFailureReason), or breaks the length rule while a checksum file is
    // there; the output is cut back to where the piece began and the piece is
    // asked for again, as a missing one is.
    PieceDamaged = 29,
    // The joined file does not match the checksum of the whole file. No
    // longer given: the piece lines judge an unpack, and every byte of the
    // output is proven when they all match; kept so the numbers stay.
    JoinedFileDamaged = 30,
    // BeginUnpack: a checksum file is there but cannot prove the pieces
    // (m_checksumVerdict says why: not a file, unreadable, not in the form,
    // not this archive's, or a count other than the description's); nothing
    // was created. The caller may set m_bJoinUnchecked and call again.
    ChecksumFileUnusable = 31,
    // BeginPack, BeginUnpack, LockArchiveForReading: another Vesk run of this
    // user has the archive (m_strFailurePath) open to write it, or to read it
    // while this one would write it; m_strFailureReason says which, or why its
    // lock cannot be taken. Nothing was read or written.
    ArchiveBusy = 32,
};

enum class DescriptionFormat : int { Text = 1, Binary = 2 };

enum class EngineMode : int { Pack = 1, Unpack = 2 };

// Splits one file into numbered piece files, writes and reads the description
// file, and joins the pieces back. Callers write its parameters straight into
// its fields, call one operation per piece and read the results from its fields.
class CArchiveEngine {
public:
    // The disk sizes offered by name: a 1.44 MB floppy and a 100 MB Zip disk.
    static constexpr std::uint32_t kFloppyDiskSize = 1457664;
    static constexpr std::uint32_t kZipDiskSize = 100431872;
    // Binary descriptions keep the piece count in 16 bits; text ones are held to the same.
    static constexpr std::uint32_t kMaxPieces = 65535;
    // The reader takes a stored name of at most this many bytes in the binary form.
    static constexpr std::uint16_t kMaxBinaryNameLength = 255;
    // The longest name a folder entry takes on the usual file systems.
    static constexpr std::size_t kMaxFileName = 255;
    // Text descriptions are read line by line with at most this many characters.
    static constexpr std::size_t kMaxTextLine = 99;
    // Names of files that look like pieces, as BeginPack found them.
    using NameList = std::vector<std::string>;

    CArchiveEngine();
    virtual ~CArchiveEngine();
    CArchiveEngine(const CArchiveEngine&) = delete;
    CArchiveEngine& operator=(const CArchiveEngine&) = delete;

    EngineResult BeginPack(std::string sourcePath, std::string sourceName,
                           std::string descriptionPath, std::string descriptionName,
                           std::uint32_t pieceSize);
    EngineResult PackNextPiece();
    EngineResult WriteDescription();
    EngineResult ReadDescription(std::string path);
    EngineResult BeginUnpack(std::string outputPath);
    EngineResult UnpackNextPiece();
    // With m_bHoldOutput: after UnpackNextPiece gave Finished, the output
    // takes its name (flushed) as it would have then; Finished.
    EngineResult FinishUnpack();
    // While unpacking into a file: piece m_nPieceIndex is lost, to be
    // rebuilt into the output later; its place there (length bytes) is
    // filled with zeros for now. NextPiece, or Finished after the last
    // (m_bHoldOutput is set: the output does not take its name).
    EngineResult SkipLostPiece(std::uint64_t length);
    void CloseSource();
    void EstimateTextReserve();
    // The bytes of the text description of count pieces of name, as WriteDescription writes it.
    static std::uint64_t TextDescriptionLength(const std::string& name, std::uint64_t count);

    // Gives up a packing or unpacking run: the piece or the output being written
    // under its temporary name is removed and every file is closed. Nothing a
    // run completed is touched.
    void AbandonRun();
    // Joins into standard output instead of a file (a pipe into tar, say); there
    // is no temporary, so a failure after some bytes leaves them written.
    EngineResult BeginUnpackToStandardOutput();
    // The description and the pieces of the planned count that already exist
    // where this run would write them (after a successful BeginPack).
    NameList ExistingTargets() const;
    // Removes the pieces this run wrote that still lie under their names (the
    // same file, not one put there since), for a run the user ended at a
    // question about replacing a file.
    void RemoveWrittenPieces();
    // The rule the pieces' lengths follow, though the description records
    // none: no piece is empty; every piece between the first and the last is
    // as long as the second; the first (smaller by the room kept for the
    // description) and the last (the rest) are not longer. How piece index
    // (0-based) of count breaks it, given the first and second pieces'
    // lengths where they are known; archives of one or two pieces have less
    // to compare.
    enum class PieceLength { Fits, Empty, ShorterThanFirst, NotAsSecond, LongerThanSecond };
    static PieceLength JudgePieceLength(std::uint32_t index, std::uint32_t count,
                                        std::uint64_t length, std::optional<std::uint64_t> first,
                                        std::optional<std::uint64_t> second);

    // With replacing agreed: the output's disk has room for the joined file
    // only once the earlier file of that name is gone (by the lengths of the
    // pieces found). BeginUnpack then removes that file first, and names it
    // in m_removedEarlier; the caller tells the user before.
    bool OutputRoomForOneCopyOnly(const std::string& outputPath) const;
    // While unpacking, after OpenFailed: a folder on a removable volume that
    // holds the missing piece, at the same place below the volume as the
    // previous piece's folder or at the volume's root; "" when none does.
    std::string FindPieceOnRemovableVolumes() const;
    // While unpacking, after OpenFailed for a missing piece: the folders on
    // the removable volumes that hold a file of its name, in the order
    // FindPieceOnRemovableVolumes tries them (that gives the first).
    std::vector<std::string> FoldersWithPieceOnRemovableVolumes() const;
    // While unpacking, after OpenFailed for a missing piece: a copy found on
    // a removable volume is seen, not taken (m_sighting: NotTaken and its
    // folder; the result stays OpenFailed), for the user did not point there.
    // With a usable checksum file each copy found is tried in turn and the
    // first that matches its line is joined (Taken; NextPiece or Finished);
    // one that does not is passed over, the output cut back to where the
    // piece began, and into standard output it is hashed whole before a
    // byte of it goes out. With none left: OpenFailed, NotSeen.
    EngineResult JoinFromRemovableVolumes();
    // The same look without joining anything, for a front end that lets the
    // user confirm: the first copy found, NotTaken, or NotSeen.
    PieceSighting SightPieceOnRemovableVolumes() const;
    // The folder pieces are written to now: the description's after BeginPack.
    std::string CurrentPackDir() const;
    // Path and list name of piece k while packing: in the current folder.
    std::string PackPiecePath(std::uint32_t k) const;
    std::string PackPieceName(std::uint32_t k) const;

    std::uint32_t m_nClusterSize = 512;
    std::uint16_t m_nMemoryIndex = 0;
    std::uint32_t m_nBufferLimit = 2079152;
    std::int32_t m_bPromptEachPiece = 0;
    std::string m_strNextPieceDir;
    EngineMode m_nMode = EngineMode::Unpack;
    std::uint32_t m_nPieceIndex = 0;
    std::string m_strArchiveDir;
    std::int32_t m_nStepsPerPiece = 0;
    std::uint64_t m_nSourceLength = 0; // 64 bits: sources of 4 GiB and more pack whole
    platform::File m_fileDescription;
    platform::File m_fileIn;
    platform::File m_fileOut;
    std::uint32_t m_nPieceSize = kFloppyDiskSize;
    std::uint32_t m_nDescriptionReserve = 0;
    std::uint64_t m_nBytesRead = 0;
    DescriptionFormat m_nFormat = DescriptionFormat::Binary;
    std::uint8_t m_bIncludeDescription = 1;
    std::string m_strSourcePath;
    std::string m_strSourceName;
    std::string m_strDescriptionPath;
    std::string m_strDescriptionName;
    std::string m_strStoredName;
    std::uint32_t m_nPieceCount = 0;
    std::string m_strOpenedPath;
    std::vector<std::string> m_pieces;

    // Set by the caller: the user agreed to replace existing files (pieces and
    // the description while packing, the output while unpacking).
    std::int32_t m_bReplaceExisting = 0;
    // Set by the caller: the one file the user has agreed to replace already
    // (the description, chosen in a save dialog that asked); the archive's
    // other files in the way are still asked about.
    std::string m_strAgreedReplace;
    // Set from any thread while a piece is being copied, to stop at the next
    // chunk; BeginPack and BeginUnpack clear it.
    std::atomic<std::int32_t> m_bStopRequested{0};
    // Packing onto disks that are mounted at folders of their own: set before
    // PackNextPiece or WriteDescription, the folder the next piece (and those
    // after it) or the description goes to; taken once and emptied.
    std::string m_strNextPackDir;
    // Set by the caller: look at the free space before each piece (with
    // prompting), or before the first for the whole archive (without).
    std::int32_t m_bCheckFreeSpace = 0;
    // Set by the caller after NoRoom to write the next piece all the same; taken once.
    std::int32_t m_bIgnoreFreeSpace = 0;
    // After NoRoom or DiskFull: the free bytes found and the bytes needed.
    std::uint64_t m_nFreeBytes = 0;
    std::uint64_t m_nNeededBytes = 0;
    // After NoRoom: the files (folder entries, inodes) the disk can still take
    // and the run needs there, where the file system counts them; both 0
    // when the shortage is in bytes.
    std::uint64_t m_nFreeFiles = 0;
    std::uint64_t m_nNeededFiles = 0;
    // After DiskFull: the disk was taken out, its folder removed or its
    // volume unmounted, rather than filled.
    std::int32_t m_bDiskRemoved = 0;
    // Files of an earlier archive (or an earlier output) that this run removed
    // before writing their successors, as the disk had room for one copy only.
    NameList m_removedEarlier;
    // Set by the caller before BeginPack: write a checksum file beside the
    // description (photos.vsk.sha256), each piece hashed as it is written.
    // Both front ends set it by default: it is the only proof that a piece
    // belongs to the archive.
    std::int32_t m_bWriteChecksums = 0;
    // Set by the caller before BeginPack: where the source is read. Standard
    // input (m_strSourcePath names it only in messages) and a pipe are read
    // to their end: pieces are full but for the last, the count is known
    // after it, and no room is kept on disk 1 (m_bIncludeDescription is
    // cleared), as the description's size depends on the count.
    engine::PackSource m_nSource = engine::PackSource::File;
    // After BeginPack: the source is read to its end as a stream.
    std::int32_t m_bSourceStreamed = 0;
    // Set by the caller before BeginPack, with m_bWriteChecksums: the checksum
    // file also holds a line for the whole file under its stored name.
    std::int32_t m_bWholeFileChecksum = 0;
    // While unpacking: a checksum file was found beside the description and
    // each piece is checked against it as it is joined.
    std::int32_t m_bVerifying = 0;
    // Set by the caller before BeginUnpack: join without the checksum file,
    // whatever it holds (after ChecksumFileUnusable, the user agreed).
    std::int32_t m_bJoinUnchecked = 0;
    // After BeginUnpack: what the checksum file beside the description was
    // judged to be.
    engine::ChecksumVerdict m_checksumVerdict;
    // The judge's verdict on the checksum file beside the description read last.
    engine::ChecksumVerdict JudgeChecksumFile() const;
    // After a pack's WriteDescription: the SHA-256 of each piece, as the checksum file has them.
    const std::vector<std::string>& PackedPieceDigests() const { return m_pieceDigests; }
    // Set by the caller before a pack: each piece's PAR 2.0 sums are taken
    // as it is hashed, for its recovery set.
    bool m_bTakePar2Sums = false;
    // After a pack's WriteDescription with m_bTakePar2Sums: each piece's sums,
    // or none when its pieces were not hashed from their files.
    const std::vector<recovery::Par2Sums>& PackedPieceSums() const { return m_pieceSums; }
    // After a pack's last piece or a join's: the threads that hashed the
    // pieces go, and their buffers with them, for the memory of what comes
    // after (the recovery set, a rebuild).
    void EndPieceHashing();
    // Set by the caller: join pieces whatever their lengths.
    std::int32_t m_bIgnoreLengths = 0;
    // Set by the caller before BeginUnpack: further folders the run will look
    // for pieces in; the output may not take a piece's name in any of them.
    std::vector<std::string> m_searchDirs;
    // The file and the system's reason behind the last OpenFailed,
    // CreateFailed, NotAFile, ReplacesFile or LengthMismatch.
    std::string m_strFailurePath;
    std::string m_strFailureReason;
    // After OpenFailed while unpacking: the piece is not there at all (rather
    // than there but unreadable).
    std::int32_t m_bPieceMissing = 0;
    // After OpenFailed, LengthMismatch or PieceDamaged while unpacking: what
    // was wrong with the piece (None after a piece joined).
    engine::PieceTrouble m_pieceTrouble = engine::PieceTrouble::None;
    // The number of pieces BeginPack worked out.
    std::uint32_t m_nPlannedPieces = 0;
    // After the first piece of a run that replaced an old archive: files with
    // piece names beyond both archives' counts, left alone.
    NameList m_strayPieces;
    // After an unpack's Finished: a file that would be the next piece, lying
    // beside the last one (the description may record too few pieces), or "".
    std::string m_strUnlistedPiece;
    // While unpacking: the bytes written to the output so far.
    std::uint64_t m_nBytesJoined = 0;
    // How far the run's copy has got, chunk by chunk, for a progress display
    // that reads it from another thread or on a timer.
    engine::CopyCounter m_copyCounter;
    // Set by the caller while unpacking: when the last piece is joined the
    // output keeps its temporary name until FinishUnpack.
    std::int32_t m_bHoldOutput = 0;
    // After JoinFromRemovableVolumes: what it saw of the missing piece.
    PieceSighting m_sighting;
    // Temporaries that runs killed outright (or a power cut) left in a folder
    // this run writes to, removed by it (paths), in the order found.
    NameList m_removedLeftovers;

    // For reading an archive without joining it (checking its pieces): takes
    // the shared lock on the archive of the last ReadDescription, so that no
    // pack of this user rewrites it meanwhile; ArchiveBusy when one does.
    // Held until AbandonRun, the next run, or the engine goes.
    EngineResult LockArchiveForReading();
    // After ArchiveBusy: another run has the archive (rather than its lock
    // not being there to take), so waiting for it helps.
    bool ArchiveHeldByAnotherRun() const {
        return m_strFailureReason.rfind("another Vesk run", 0) == 0;
    }

private:
    // Opens m_fileIn as m_nSource allows, and sets m_bSourceStreamed.
    bool OpenPackSource();
    // For a streamed source: the piece names BeginPack looks at, up to the
    // highest number a file there has already.
    std::uint32_t StreamedNamesToCheck() const;
    // For a streamed source, once a piece is filled: whether the stream
    // ended with it (m_nSourceLength becomes the bytes read), and then the
    // count and the files with piece names beyond it.
    void NoteEndOfStream();
    // Capacity of piece number (m_nPieceCount + 1) while packing.
    std::uint64_t CurrentPieceCapacity() const;
    // Piece path of piece index (0-based) while unpacking, in dir.
    std::string UnpackPiecePath(const std::string& dir, std::uint32_t index) const;
    // Before the first piece: checks what lies at the description's name and,
    // once the user agreed, removes an old description and its extra pieces.
    EngineResult ClearOldArchive();
    // Ok when the piece's target may be written; ReplacesFile or NotAFile otherwise.
    EngineResult CheckTarget(const std::string& path);
    // CheckTarget, but only the kind for the file in m_strAgreedReplace.
    EngineResult CheckTargetUnlessAgreed(const std::string& path);
    // NotAFile when a folder, FIFO, device or socket has the name.
    EngineResult CheckKind(const std::string& path);
    // The piece count an existing description records, read without a word; 0 when unreadable.
    std::uint32_t RecordedPieceCount(const std::string& path) const;
    EngineResult CheckPieceLength(std::uint64_t length);
    EngineResult CheckRoom(const std::string& path);
    // CheckRoom's count of what the run writes and replaces at path and after it.
    void CountTargets(const std::string& path, std::uint64_t block, std::uint64_t& needed,
                      std::uint64_t& free, std::uint64_t& files) const;
    // BeginPack's parts: the run's fields set afresh, the piece count planned
    // from the open source, and the names the archive would take checked.
    void ResetForPack(std::string sourcePath, std::string sourceName, std::string descriptionPath,
                      std::string descriptionName, std::uint32_t pieceSize);
    EngineResult PlanPieces();
    EngineResult CheckPackNames();
    // What follows the pieces' base in the names the current folder holds
    // ("001", "002", ...), and whether it could be read whole.
    struct PieceNumbersListed {
        bool complete = false;
        std::set<std::string> numbers;
    };
    PieceNumbersListed ListPieceNumbers() const;
    // The piece PackNextPiece writes: its name as looked up, its room, and
    // where the source and the whole-file hash were when it began.
    struct NextPiece {
        std::string path;
        bool knownFree; // BeginPack found the name free and it is not looked up again
        bool missing;   // nothing has the name
        std::uint64_t capacity;
        std::uint64_t start;
        platform::Sha256 wholeHashAtStart;
    };
    EngineResult CheckNextPiece(NextPiece& next);
    EngineResult WritePiece(const NextPiece& next);
    EngineResult CommitPiece(const NextPiece& next);
    // Once replacing is agreed: removes the file at path first when the disk
    // has room for bytes (and a file) only without it; false with the reason
    // when it cannot be removed.
    bool MakeRoomByRemoving(const std::string& path, std::uint64_t bytes);
    // Gives up the piece being written for another disk: DiskFull.
    EngineResult PieceToAnotherDisk(std::uint64_t pieceStart, const platform::Sha256& hashAtStart,
                                    std::uint64_t capacity, bool gone);
    // What the description and the checksum file of this run will hold, in bytes.
    std::uint64_t DescriptionBytes() const;
    std::uint64_t ChecksumFileBytes() const;
    // WriteDescription's work; WriteDescription turns a disk that filled into DiskFull.
    EngineResult WriteDescriptionFiles();
    EngineResult CopyPiece(char* buffer, std::size_t chunk, std::uint64_t capacity);
    bool OutputTakesPieceName(const std::string& dir) const;
    EngineResult StartUnpack(bool toStandardOutput, const std::string& outputPath);
    // StartUnpack's parts: the checksum file judged, and the output created.
    EngineResult JudgeChecksumsBeforeUnpack();
    EngineResult CreateOutput(const std::string& outputPath, const std::string& archiveDir);
    // The piece UnpackNextPiece joins: where it is looked for, and what it
    // was when it was opened.
    struct JoiningPiece {
        std::string dir;
        std::string path;
        bool elsewhere = false; // in m_strNextPieceDir rather than beside the description
        std::optional<platform::FileIdentity> identity;
        std::uint64_t length = 0;
    };
    EngineResult OpenPieceToJoin(JoiningPiece& piece);
    EngineResult StartJoinHash(const JoiningPiece& piece,
                               std::shared_ptr<engine::PieceHashPool::Piece>& hashing);
    EngineResult JoinPieceBytes(const JoiningPiece& piece, char* buffer, std::size_t chunk,
                                std::shared_ptr<engine::PieceHashPool::Piece>& hashing);
    // Verifying into a file, the piece after the one just joined is joined
    // too while the pool finishes that one's hash; its own verdict waits for
    // the next UnpackNextPiece, and it is taken out again whenever that call
    // does not go on with it (the piece before turned out damaged, a stop, a
    // copy from elsewhere): what each call reports stays what it was.
    struct JoinedAhead {
        std::uint32_t index = 0;
        JoiningPiece piece;
        std::uint64_t joinedBefore = 0;
        std::shared_ptr<engine::PieceHashPool::Piece> hashing; // empty: none joined ahead
    };
    JoinedAhead m_joinedAhead;
    bool TakeJoinedAhead(JoiningPiece& piece, std::uint64_t& joinedBefore,
                         std::shared_ptr<engine::PieceHashPool::Piece>& hashing);
    EngineResult ProveAndJoin(const JoiningPiece& piece, std::uint64_t joinedBefore,
                              bool proveFirst, char* buffer, std::size_t chunk,
                              std::shared_ptr<engine::PieceHashPool::Piece>& hashing);
    std::string AwaitDigest(const JoiningPiece& piece, std::uint64_t joinedBefore, char* buffer,
                            std::size_t chunk,
                            const std::shared_ptr<engine::PieceHashPool::Piece>& hashing);
    EngineResult PieceJoined(const JoiningPiece& piece);
    bool MayJoinAhead(const JoiningPiece& piece) const;
    void JoinAhead(const JoiningPiece& piece, std::uint64_t joinedBefore, char* buffer,
                   std::size_t chunk);
    // The piece joined ahead is given up; with cut, the output goes back to
    // where it began.
    void DropJoinedAhead(bool cut);
    EngineResult JudgeJoinedPiece(const JoiningPiece& piece, std::uint64_t joinedBefore,
                                  const std::string& digest);
    EngineResult RefuseDamaged();
    EngineResult ReadBinaryDescription(platform::File& file);
    EngineResult ReadTextDescription(platform::File& file);

    // Written pieces by device, inode, length and change time, so that only
    // they are ever removed (a file put there since may reuse the inode number).
    struct WrittenPiece {
        std::string path;
        std::uint64_t device;
        std::uint64_t inode;
        std::uint64_t length;
        std::int64_t changedSeconds;
        std::int64_t changedNanoseconds;
        bool operator==(const WrittenPiece&) const = default;
    };
    static bool DescribeWrittenPiece(const std::string& path, WrittenPiece& piece);
    std::vector<WrittenPiece> m_written;
    std::vector<std::uint64_t> m_pieceLengths; // while unpacking, of the pieces opened
    std::string m_strOutputPath;               // while unpacking, "" for standard output
    std::string m_strPackPrefix; // while packing: the current folder with its separator, or ""
    // What BeginPack found at the piece names under m_strTakenPrefix: the
    // taken ones (paths), and for each number whether its name was free.
    NameList m_takenPieces;
    std::vector<bool> m_freePieces;
    std::string m_strTakenPrefix;
    platform::Sha256 m_wholeHash;                // of the file packed or joined so far
    platform::Sha256 m_pieceHash;                // of the piece being written or joined
    std::vector<std::string> m_pieceDigests;     // while packing, of the pieces written
    std::vector<recovery::Par2Sums> m_pieceSums; // with m_bTakePar2Sums, the same
    std::vector<std::string> m_expectedDigests;  // while unpacking: the pieces'
    EngineResult WriteChecksumFile();
    // The reserve of BeginPack grown by the checksum file, each rounded to clusters.
    EngineResult ReserveChecksumFile(std::uint64_t& pieces);
    std::string m_strLastPieceDir; // while unpacking: where the last piece was found
    // For the next UnpackNextPiece only: the piece is proven against its
    // checksum line before a byte of it goes into standard output.
    bool m_bProveBeforeJoin = false;
    EngineResult ProvePieceBeforeJoin(const std::string& path, char* buffer, std::size_t chunk,
                                      std::uint64_t length);
    // The threads that hash while checksums are written or checked, started
    // at the first piece that needs them and kept for the pieces after it.
    engine::HashingCopy& HashingThreads();
    std::unique_ptr<engine::HashingCopy> m_hashingCopy;
    // Without the whole-file line, pieces are hashed from their files on a
    // pool of threads, several at once, while the next pieces are written.
    engine::PieceHashPool& HashPool();
    std::unique_ptr<engine::PieceHashPool> m_hashPool;
    std::shared_ptr<engine::PieceHashPool::Piece> m_hashingPiece; // the piece being written
    std::vector<std::shared_ptr<engine::PieceHashPool::Piece>> m_hashedPieces; // digests not taken
    // While a verifying unpack joins a piece, the next ones beside the
    // description are hashed on the pool, read once into the cache the copy
    // then reads them from.
    struct HashedAhead {
        std::optional<platform::FileIdentity> identity; // when it was opened
        std::shared_ptr<engine::PieceHashPool::Piece> piece;
    };
    std::vector<HashedAhead> m_hashedAhead; // by piece index
    void HashPiecesAhead(std::uint32_t index);
    bool PiecesHashedByThePool() const;
    EngineResult CopyPieceBytes(char* buffer, std::size_t chunk, std::uint64_t capacity);
    void DropPieceHash();    // the piece being written is not wanted
    void TakePieceDigests(); // waits for the pieces written so far

    // One run per archive: the lock of the archive this run writes or reads.
    platform::ArchiveLock m_archiveLock;
    // Lets the archive's lock go when a run is refused before it began.
    struct ReleaseUnlessBegun {
        platform::ArchiveLock& lock;
        bool begun = false;
        ~ReleaseUnlessBegun() {
            if (!begun) {
                lock.Release();
            }
        }
    };
    EngineResult TakeArchiveLock(const std::string& descriptionPath, bool writing);
    // Removes the leftover temporaries of folder, once a run, before the
    // first file this run writes there.
    void RemoveLeftoversIn(const std::string& folder);
    std::vector<std::string> m_leftoverFolders; // the folders this run has cleared
    // While unpacking: the description and the checksum file as they were
    // read, and whether every piece so far came from beside the description.
    std::optional<platform::FileIdentity> m_descriptionIdentity;
    std::optional<platform::FileIdentity> m_checksumIdentity;
    bool m_allPiecesBeside = true;
    // What the piece being joined was when it was opened; true when it is
    // still that file, unchanged.
    static bool SameIdentity(const std::optional<platform::FileIdentity>& before,
                             const std::optional<platform::FileIdentity>& now);
    // Throws FileError when the description or the checksum file is no longer
    // the one read at the start, where their disk is still in.
    void CheckArchiveUnchanged() const;
};
