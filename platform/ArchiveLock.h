#pragma once

#include <string>

namespace platform {

// Keeps two runs of this user on this machine off one archive: a run that
// writes an archive holds its lock alone, runs that read it share it. The
// lock is a file in the user's runtime folder ($XDG_RUNTIME_DIR, else a
// private folder of the user under /tmp; %LOCALAPPDATA%\Vesk on Windows),
// named after the folder that holds the description (its disk and index
// there) and the description's name, case ignored. Nothing is created or
// held open on the archive's own disks, which may be write-protected or need
// to come out of the drive.
class ArchiveLock {
public:
    enum class Outcome {
        Held,        // this object holds the lock now
        Writing,     // another run holds it to write the archive
        Reading,     // other runs hold it to read the archive
        Unavailable, // the lock file cannot be made (Reason() says why)
        NoFolder,    // the description's folder is not there: there is nothing to guard yet
    };

    ArchiveLock() = default;
    ~ArchiveLock();
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;

    // Takes the lock of the archive whose description is descriptionPath,
    // alone (writing) or shared (reading), without waiting. The same lock
    // held already is kept as it is; another one held before is let go first.
    Outcome Take(const std::string& descriptionPath, bool writing);
    void Release();
    bool IsHeld() const;

    // After Unavailable: the path and the system's reason.
    const std::string& FailurePath() const { return m_failurePath; }
    const std::string& Reason() const { return m_reason; }

    // The folder the lock files go in; "" when none can be used (Reason-like
    // words in reason). Made private to the user when it is under /tmp.
    static std::string LockFolder(std::string& failurePath, std::string& reason);
    // Test seam (POSIX): the folder that stands for /tmp, so that a test can
    // plant what it likes at its vesk-UID; "" goes back to /tmp.
    static void SetTemporaryBase(const std::string& folder);

private:
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_handle = -1;
#endif
    std::string m_path; // of the lock file held
    bool m_writing = false;
    std::string m_failurePath;
    std::string m_reason;
};

} // namespace platform
