#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One file object over the system's handle of an open file (a POSIX file
// descriptor, a Windows HANDLE): closed, or holding one open file. Bytes are
// read and written as they are, never translated as text.
//
// Open and Create report failure by their result, with the system's reason in
// FailureReason(), and leave the object closed. Once a file is open, a failing
// read, write, seek or close throws FileError. Opening or creating through an
// object that is still open closes the earlier file first; closing a closed
// object does nothing.
//
// A created file is written under a temporary name in the folder of its final
// name and takes that name only when Commit succeeds, so a run that fails, is
// cancelled or is interrupted never leaves a half-written file under the name,
// and the file it would have replaced stays as it was. Closing (or destroying)
// an object whose file has not been committed removes the temporary.
class File {
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing regular file for reading. A folder, a FIFO, a device or
    // a socket is refused with a reason, and opening never waits for a writer.
    // Names are UTF-8 on every system.
    bool Open(const std::string& path);
    // Creates a new, empty file that will take the name path when committed;
    // until then a file of that name is left as it is. Mode 0666 less the
    // umask, or the mode of the regular file it will replace (POSIX). With
    // nameIsFree the caller has just found nothing at path and the name is not
    // looked up again; whatever takes it meanwhile is refused or replaced by
    // Commit as ever.
    bool Create(const std::string& path, bool nameIsFree = false);
    // Opens for reading the file writer has created and is writing (under its
    // temporary name while it has one), without looking the name up again:
    // what was written is read back from the cache right behind the writer,
    // and the handle keeps reading the same file after the rename. Errors
    // name writer's path.
    bool OpenWritten(const File& writer);
    // Writes to this process's standard output; there is no temporary and
    // nothing to commit.
    bool AttachStandardOutput();
    // Reads this process's standard input as it is (never as text), to its
    // end; closing the object leaves standard input open.
    bool AttachStandardInput();
    // Opens a FIFO or a pipe by its name for reading (such as /dev/fd/63 from
    // a shell's <(...)), waiting for its writer where it has none yet; a
    // regular file opens as with Open, anything else is refused.
    bool OpenPipe(const std::string& path);

    // Gives a created file its name: with flush, its data is on the device
    // first and the folder entry after the rename. A file that has the name
    // meanwhile is replaced only when replaceExisting is set, and only when it
    // is a regular file or a symbolic link (the link itself is replaced, never
    // followed). On false the temporary is removed, the object is closed and
    // FailureReason() says why. Throws FileError when the data cannot be
    // written out.
    bool Commit(bool replaceExisting, bool flush);

    // Reads up to n bytes; fewer only at the end of the file, 0 there. A pipe
    // that gives a few bytes at a time is read until n have come.
    std::size_t Read(void* buffer, std::size_t n);
    // Reads up to n bytes from offset (pread; a read at an offset on
    // Windows), fewer only at the end of the file. Several threads may read
    // one file this way at once; the position Read and Write use is left
    // where it was on POSIX and is undefined afterwards on Windows. Not for a
    // pipe.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n);
    // True when a read would give nothing more: for a pipe, whose end shows
    // only there, one byte is read ahead and given by the next Read.
    bool AtEnd();
    // Writes all n bytes.
    void Write(const void* buffer, std::size_t n);
    // Copies up to n bytes from source's position to the end of this file
    // inside the kernel (copy_file_range), without passing them through the
    // program. Gives how many; 0 when nothing was copied that way (always on
    // Windows, which has no such call for a part of a file): the files
    // lie on different file systems, the kernel or file system cannot, this is
    // standard output, or the source gave nothing, which may or may not be its
    // end (some file systems give 0 early: a plain Read decides). A failure of
    // the copy itself throws FileError, as Read and Write do.
    std::size_t CopyFrom(File& source, std::size_t n);
    std::uint64_t GetLength() const;
    void SeekToBegin();
    // Moves to offset bytes from the start.
    void SeekTo(std::uint64_t offset);
    // Cuts the file back to its first length bytes and moves to its end.
    void TruncateTo(std::uint64_t length);
    // Flushes what was written to the device (fsync, FlushFileBuffers); a pipe
    // has nothing to flush.
    void Sync();
    // Asks the system to start writing what was written so far to the device
    // and returns without waiting (sync_file_range on Linux; Windows writes
    // back on its own, so nothing is done there). A file written whole is
    // handed over this way as it is finished, so that its bytes are on their
    // way while the next file is written and a later Sync finds little left.
    // Only a request: it never fails, and what reaches the device is known
    // from Sync.
    void StartWriteBack();
    // Closes the file; a created file that was not committed is removed.
    void Close();

    bool IsOpen() const { return m_handle != kClosed; }
    // The file's name: the final name of a created file.
    const std::string& GetPath() const { return m_path; }
    // Where a created file is being written until it is committed ("" otherwise).
    const std::string& GetTemporaryPath() const { return m_temporaryPath; }
    // True when both objects hold one file (same device and inode; on Windows
    // the same volume serial number and file index).
    bool IsSameFileAs(const File& other) const;
    // Test seam: every read, write and copy waits this long first, so a run
    // lasts while a test watches it. Zero (the default) waits not at all.
    static void SetDelayPerTransfer(std::uint32_t microseconds);
    // Test seam: while set, the path of every file StartWriteBack is asked for
    // is added to names (its final name for a created file). nullptr (the
    // default) records nothing. Only for a test on one thread.
    static void RecordWriteBackRequests(std::vector<std::string>* names);

    // Why the last Open, Create or Commit failed, in the system's words.
    const std::string& FailureReason() const { return m_failure; }
    // Whether that failure was a name that does not exist.
    bool FailureWasMissing() const { return m_failureMissing; }
    // Whether it found no room: no space, no folder entry or inode left, the
    // user's quota used up. Another disk may take the file.
    bool FailureWasDiskFull() const { return m_failureDiskFull; }
    // Whether the disk went away under it: the folder removed, the volume
    // unmounted or pulled out.
    bool FailureWasDiskGone() const { return m_failureDiskGone; }

private:
#ifdef _WIN32
    using Handle = void*; // a HANDLE
    static constexpr Handle kClosed = nullptr;
#else
    using Handle = int; // a file descriptor
    static constexpr Handle kClosed = -1;
#endif

    // error: the system's number for it, errno or a Windows error code.
    bool Fail(int error);
    bool Fail(std::string reason);
    void RemoveTemporary();

    Handle m_handle = kClosed;
    std::string m_path;
    std::string m_temporaryPath;
    int m_temporarySlot = -1;
    bool m_ownsHandle = true;
    std::string m_failure;
    bool m_failureMissing = false;
    bool m_failureDiskFull = false;
    bool m_failureDiskGone = false;
    bool m_hasAhead = false; // AtEnd read this byte, which the next Read gives first
    char m_ahead = 0;
};

} // namespace platform
