#pragma once

// A small file system of its own (tmpfs) mounted on a folder, so that writing
// into it fails for real as on a full disk. Mounting needs root; a test skips
// with Why() when it cannot mount.

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/mount.h>

namespace testing_support {

class SmallDisk {
public:
    explicit SmallDisk(std::string dir, const std::string& size = "64k") : m_dir(std::move(dir)) {
        const std::string options = "size=" + size + ",mode=0755";
        m_bMounted =
            ::mount("tmpfs", m_dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!m_bMounted) {
            m_why = "cannot mount a " + size + " tmpfs on " + m_dir + " (" + std::strerror(errno) +
                    "); the test needs root";
        }
    }
    ~SmallDisk() {
        if (m_bMounted) {
            ::umount2(m_dir.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_bMounted; }
    const std::string& Why() const { return m_why; }

private:
    std::string m_dir;
    bool m_bMounted = false;
    std::string m_why;
};

} // namespace testing_support
