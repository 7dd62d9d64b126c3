#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// One file object over a POSIX file descriptor: closed, or holding one open file.
//
// Open and Create report failure by their result and leave the object closed.
// Once a file is open, a failing read, write, seek or close throws FileError.
// Opening or creating through an object that is still open closes the earlier
// file first; closing a closed object does nothing.
class File {
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing file for reading. A directory is not a file.
    bool Open(const std::string& path);
    // Creates a file for writing; an existing file of that name is replaced by an empty one.
    bool Create(const std::string& path);

    // Reads up to n bytes; fewer only at the end of the file, 0 there.
    std::size_t Read(void* buffer, std::size_t n);
    // Writes all n bytes.
    void Write(const void* buffer, std::size_t n);
    std::uint64_t GetLength() const;
    void SeekToBegin();
    // Flushes what was written to the device (fsync).
    void Sync();
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetPath() const { return m_path; }

private:
    bool OpenWith(const std::string& path, int flags);

    int m_fd = -1;
    std::string m_path;
};

} // namespace platform
