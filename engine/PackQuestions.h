#pragma once

#include "engine/DiskPlace.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class EngineResult : int;

namespace engine {

// The files of a pack run a question can be about.
enum class PackFile { Piece, Description, ChecksumFile };

// The disk a pack run asks to be put in.
enum class DiskRequest {
    Blank,            // a blank disk for the next piece (number)
    DescriptionBlank, // a blank disk for the description
    Disk1Again,       // disk 1 again, where room was kept for the description
    RecoveryBlank,    // a blank disk for recovery volume number (of the run's recovery disks)
};

// Why the run asks for a folder, rather than going on where it was.
enum class FolderReason {
    JustMounted,             // one disk appeared since the question: proposed is its folder
    NotThere,                // the folder cannot be used as it is (why says why)
    WouldReplaceSource,      // the file would be written over the file being packed
    WouldReplaceDescription, // the piece would be written over the description
};

// A folder the run needs for the next piece or the description.
struct FolderQuestion {
    FolderReason reason;
    std::uint32_t piece;                       // 0: the description
    DiskRequest disk;                          // the disk asked for before
    std::string folder;                        // the folder the file would have gone to
    DiskPlace::Why why = DiskPlace::Why::None; // NotThere: why
    std::string proposed;                      // JustMounted: the folder of the new disk
    platform::Volume volume;                   // JustMounted: the disk just mounted
    std::string path;                          // WouldReplace...: the file's path there
};

// The next piece finds less room on its disk than it needs (NoRoom).
struct RoomQuestion {
    std::uint32_t piece;       // the piece's number
    bool eachDisk;             // disks are asked for: another one may have room
    std::string folder;        // where it found no room
    std::uint64_t freeBytes;   // the room there, and what is needed,
    std::uint64_t neededBytes; // in bytes,
    std::uint64_t freeFiles;   // or in folder entries when these are not 0
    std::uint64_t neededFiles;
};

enum class RoomAnswer {
    AnotherDisk, // a disk is put in: look where it is
    WriteAnyway, // write the piece all the same
    Cancel,      // end the run
    NoAnswer,    // nobody can answer (a script): end the run, saying how to go on
};

// What a flush to the disk came to.
enum class Flushed {
    Yes,
    StopAsked, // the user asked to stop meanwhile (the flush itself ended first)
    Failed,    // the flush failed, and the front end has said so
};

// How a pack run ended, and where: all a front end needs to word its end.
enum class PackStop {
    Created,                // the description (and the checksum file) are written
    Refused,                // BeginPack refused (result): nothing was written
    FilesInTheWay,          // without prompting, files the run would write exist (existing)
    CancelledAtFirstDisk,   // at the question for disk 1 or the block-size warning
    CancelledAtDisk,        // at the question for the next disk, after a piece
    CancelledAfterFullDisk, // at the question for another disk after one filled up
    CancelledAtFolder,      // at the question for another folder for a piece
    CancelledAtNoRoom,      // at the question about a disk without room
    NoAnswerAtNoRoom,       // nobody could answer it
    CancelledAtReplace,     // a piece in the way was kept (path): this run's pieces are removed
    StoppedAtFlush,         // a piece's flush: a stop asked, or the flush failed (flushed)
    Stopped,                // a stop asked while a piece was written
    Failed,                 // PackNextPiece ended the run (result)
    FileFailure,            // a read or write failed (path, reason), in the pieces or after
    // After the last piece:
    StoppedBeforeDescription,      // the last piece's flush: a stop asked, or it failed
    CancelledAtDescriptionDisk,    // at the question for the description's disk
    CancelledAtDescriptionReplace, // the description or the checksum file in the way was kept
    DescriptionNoRoom,             // without prompting, no room for the description (path, reason)
    DescriptionFailed,             // WriteDescription failed (result, path, reason)
    DescriptionUnflushed,          // written, but not flushed (path, reason; or failed and said)
    // With recovery disks, after the description:
    CancelledAtRecoveryDisk, // at the question for recovery disk recoveryDisk
    RecoveryFailed,          // the recovery set could not be made or written (path, reason)
};

struct PackEnding {
    PackStop stop = PackStop::Created;
    EngineResult result{};
    std::string path;   // the file of the failure or of the question
    std::string reason; // the system's reason, for a failure
    Flushed flushed = Flushed::Yes;
    // Every piece is written: only the description (and what follows it) was left.
    bool allPieces = false;
    // Without prompting, the files in the way (FilesInTheWay).
    std::vector<std::string> existing;
    // The pieces written, where they lie: each disk may have had a folder of its own.
    std::vector<std::string> pieces;
    // With recovery disks: the set's files written (index first), and the
    // recovery disk of the question or the failure (1 on).
    std::vector<std::string> recoveryFiles;
    std::uint32_t recoveryDisk = 0;
};

// The differences of manner between the front ends, which they have always had.
struct PackManner {
    // What replacing is when the run starts and on each disk asked for (--force).
    std::int32_t replaceAgreed = 0;
    // Files in the way are asked about again on every disk put in, rather than
    // only on a disk found at another folder.
    bool replaceAskedOnEveryDisk = false;
    // Without prompting, files in the way are refused before the first piece
    // (so that one found later appeared meanwhile and ends the run).
    bool refuseFilesInTheWay = false;
    // With prompting, the folder counts as a disk of the archive for the
    // block-size warning, removable or not.
    bool promptingMakesDisks = false;
};

// A pack run's questions and reports, answered by a front end in its own
// words: the window with its boxes, vesk-cli with its prompts.
class PackQuestions {
public:
    virtual ~PackQuestions() = default;

    // The steps that move data or wait on a disk: the window runs them on its
    // background step, vesk-cli in place. RunStep gives what the engine call
    // returned (Stopped once the user asked to stop); a platform::FileError
    // it throws goes on to the run.
    virtual EngineResult RunStep(const std::function<EngineResult()>& work) = 0;
    // A look at the mounted volumes, which may be slow to answer.
    virtual void QueryVolumes(const std::function<void()>& work) = 0;
    // Flushes a finished file and its folder before its disk may be taken out.
    virtual Flushed Flush(const std::string& path) = 0;

    // The disk asked for; false when the user cancelled.
    virtual bool InsertDisk(DiskRequest disk, std::uint32_t number) = 0;
    // A folder for piece (0: the description); nullopt when the user cancelled.
    virtual std::optional<std::string> ChooseFolder(const FolderQuestion& question) = 0;
    // Whether the file in the way (kind) may be replaced, with any other of
    // this run; allPieces: only the description is left to write.
    virtual bool ReplaceFile(const std::string& path, PackFile kind, bool allPieces) = 0;
    virtual RoomAnswer AfterNoRoom(const RoomQuestion& question) = 0;
    // Disk 1 allocates in blocks larger than the cluster size; false: cancel.
    virtual bool BlocksLargerThanClusters(const std::string& folder, std::uint64_t blockSize) = 0;

    // Reports. The pieces are about to be written (after disk 1 and the warnings).
    virtual void PiecesStarting() = 0;
    // After each PackNextPiece and the first WriteDescription, whatever it returned.
    virtual void AfterStep() = 0;
    // Piece number is written; last: no more follow.
    virtual void PieceWritten(std::uint32_t number, bool last) = 0;
    // With prompting: the disk of piece number filled up or went away under it
    // (the engine's m_bDiskRemoved); the piece goes whole onto another.
    virtual void DiskFull(std::uint32_t number, const std::string& folder) = 0;
    // With prompting: the description found no room or no disk (the engine's
    // m_strFailurePath, m_bDiskRemoved); it goes onto another disk.
    virtual void DescriptionDiskFull() = 0;
    // The run is over.
    virtual void Ended(const PackEnding& ending) = 0;
};

} // namespace engine
