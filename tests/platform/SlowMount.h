#pragma once

#include <string>

#if defined(_WIN32) || !defined(VESK_SLOW_STATFS_FS)

namespace testing_support {

// Without the FUSE program (Windows, or libfuse3 not found when building)
// every test that needs a mount that does not answer skips with WhyNot().
class SlowMount {
public:
    explicit SlowMount(unsigned = 20, const std::string& = {}) {}
    bool Mounted() const { return false; }
    std::string WhyNot() const {
#ifdef _WIN32
        return "no FUSE mount can be made for a test on Windows";
#else
        return "the test file system was not built: pkg-config found no fuse3 (libfuse3-dev)";
#endif
    }
    const std::string& Path() const {
        return m_path;
    }
    std::string Backing() const {
        return m_path;
    }
    std::string operator/(const std::string& name) const {
        return m_path + "/" + name;
    }

private:
    std::string m_path;
};

} // namespace testing_support

#else

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <spawn.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

// A mount that stands for a dead network server (tests/platform/SlowStatfsFs.c):
// its files are read and written as anywhere, but statfs answers only after
// seconds. Mounted for one test under the temporary folder, taken down when
// the object goes (the program is killed, so a question still waiting comes
// back with an error, and the mount is detached). Needs root and /dev/fuse;
// otherwise Mounted() is false and the test skips with WhyNot().
// With readLog, every read that reaches the file system is logged there (see
// the program), and what the kernel's cache holds is kept between opens.
class SlowMount {
public:
    explicit SlowMount(unsigned statfsSeconds = 20, const std::string& readLog = {}) {
        if (::geteuid() != 0) {
            m_why = "mounting a FUSE file system for a test needs root";
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            m_why = "there is no /dev/fuse to mount a FUSE file system with";
            return;
        }
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vesk-slow-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a folder for the slow mount");
        }
        m_top = pattern;
        m_path = m_top + "/mount";
        std::filesystem::create_directory(m_top + "/backing");
        std::filesystem::create_directory(m_path);
        const std::string program = VESK_SLOW_STATFS_FS;
        const std::string backing = m_top + "/backing";
        const std::string seconds = "SLOW_STATFS_SECONDS=" + std::to_string(statfsSeconds);
        char* const argv[] = {const_cast<char*>(program.c_str()),
                              const_cast<char*>(backing.c_str()),
                              const_cast<char*>(m_path.c_str()),
                              const_cast<char*>("-f"),
                              const_cast<char*>("-o"),
                              const_cast<char*>("fsname=slow-statfs,subtype=slow-statfs-fs"),
                              nullptr};
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            environment.emplace_back(*entry);
        }
        environment.push_back(seconds);
        if (!readLog.empty()) {
            environment.push_back("READ_LOG=" + readLog);
        }
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        if (::posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
            m_pid = 0;
            m_why = "cannot start " + program;
            return;
        }
        // The program mounts in a moment; the mount table says when.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            if (IsInMountTable()) {
                m_mounted = true;
                return;
            }
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                m_why = program + " could not mount (exit status " +
                        std::to_string(WEXITSTATUS(status)) + ")";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_why = program + " did not mount within 10 seconds";
    }
    ~SlowMount() {
        if (m_pid != 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (!m_path.empty()) {
            ::umount2(m_path.c_str(), MNT_DETACH);
        }
        if (!m_top.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_top, ignored);
        }
    }
    SlowMount(const SlowMount&) = delete;
    SlowMount& operator=(const SlowMount&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& WhyNot() const { return m_why; }
    const std::string& Path() const { return m_path; }
    // The folder the mount passes through to: what is written there is not
    // in the mount's cache.
    std::string Backing() const { return m_top + "/backing"; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    bool IsInMountTable() const {
        std::ifstream table("/proc/self/mountinfo");
        std::string line;
        const std::string wanted = " " + m_path + " ";
        while (std::getline(table, line)) {
            if (line.find(wanted) != std::string::npos &&
                line.find(" fuse.") != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::string m_top;
    std::string m_path;
    std::string m_why;
    pid_t m_pid = 0;
    bool m_mounted = false;
};

} // namespace testing_support

#endif
