#pragma once

#include <cstddef>
#include <string>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32

namespace testing_support {

// Windows mounts no small file system for a test: every test that needs a
// disk that fills up skips with kWhyNot.
class SmallDisk {
public:
    static constexpr const char* kWhyNot =
        "no small disk can be mounted for a test on Windows (a full disk is tested on Linux)";

    explicit SmallDisk(std::size_t, std::size_t = 0) {}
    void Unmount() {}
    bool Mounted() const { return false; }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "\\" + name; }

private:
    std::string m_path;
};

} // namespace testing_support

#else

#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testing_support {

// A real file system of a few kilobytes (tmpfs), mounted for one test, that
// fills up as a small disk does: the write that does not fit fails with
// "No space left on device". With files, it holds that many inodes in all,
// its root folder taking one, and a create beyond them fails the same way.
// Mounting needs root; without it Mounted() is false and the test skips with
// kWhyNot.
class SmallDisk {
public:
    static constexpr const char* kWhyNot = "a small tmpfs cannot be mounted here (needs root)";

    explicit SmallDisk(std::size_t kilobytes, std::size_t files = 0) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vesk-disk-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a mount point");
        }
        m_path = pattern;
        std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
        if (files != 0) {
            options += ",nr_inodes=" + std::to_string(files);
        }
        m_mounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (m_mounted) {
            ::umount2(m_path.c_str(), MNT_DETACH);
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    // Takes the disk out under a run: a lazy unmount, so that files still
    // open on it stay writable while their names are gone.
    void Unmount() {
        if (m_mounted && ::umount2(m_path.c_str(), MNT_DETACH) == 0) {
            m_mounted = false;
        }
    }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
    bool m_mounted = false;
};

} // namespace testing_support

#endif
