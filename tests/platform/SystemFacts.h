#pragma once

#include <cstdint>
#include <string>

// What the tests need to know of the system they run on, and the few things
// they do to files that the standard library cannot: the system's words for
// the usual failures, sparse files, standard output sent to a file.
namespace testing_support {

// The reason the file layer gives for a file that is not there, for a name in
// a folder that is not there, and for opening a folder as a file: strerror's
// words on Linux, FormatMessage's on Windows.
std::string MissingFileReason();
std::string MissingFolderReason();
std::string FolderOpenedReason();

// Makes path a file of length bytes that reads as zeros but for its last
// bytes, which are tail, and takes next to no room on its disk. Gives "" when
// it is made, else why not (the file system holds no sparse file), and the
// test skips with that.
std::string MakeSparseFile(const std::string& path, std::uint64_t length,
                           const std::string& tail = "");

// While it lives, what the process writes to its standard output goes to the
// file path (created or emptied), as a shell's redirection sends it.
class StandardOutputTo {
public:
    explicit StandardOutputTo(const std::string& path);
    ~StandardOutputTo();
    StandardOutputTo(const StandardOutputTo&) = delete;
    StandardOutputTo& operator=(const StandardOutputTo&) = delete;

    bool Redirected() const { return m_saved >= 0; }

private:
    int m_saved = -1;
#ifdef _WIN32
    void* m_savedHandle = nullptr;
#endif
};

} // namespace testing_support
