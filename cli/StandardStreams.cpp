#include "cli/StandardStreams.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int DescriptorOf(StandardStreams::Stream stream) {
    switch (stream) {
    case StandardStreams::Stream::Input:
        return STDIN_FILENO;
    case StandardStreams::Stream::Output:
        return STDOUT_FILENO;
    case StandardStreams::Stream::Error:
        break;
    }
    return STDERR_FILENO;
}

bool OutputStatus(struct stat& out) {
    return ::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode);
}

} // namespace

void StandardStreams::Prepare() {}

bool StandardStreams::Write(std::FILE* stream, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

std::vector<std::string> StandardStreams::Arguments(int argc, char* argv[]) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool StandardStreams::IsTerminal(Stream stream) {
    return ::isatty(DescriptorOf(stream)) == 1;
}

bool StandardStreams::ErrorDrawsProgress() {
    return IsTerminal(Stream::Error);
}

long StandardStreams::ReadInput(char* buffer, std::size_t size, int waitMilliseconds) {
    for (;;) {
        if (waitMilliseconds >= 0) {
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            const int n = ::poll(&ready, 1, waitMilliseconds);
            if (n == 0) {
                return -1;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
        }
        const ssize_t n = ::read(STDIN_FILENO, buffer, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n < 0 ? 0 : static_cast<long>(n);
    }
}

bool StandardStreams::OutputIsFile() {
    struct stat out {};
    return OutputStatus(out);
}

bool StandardStreams::OutputIsFile(const std::string& path) {
    struct stat out {};
    struct stat st {};
    return OutputStatus(out) && ::stat(path.c_str(), &st) == 0 && st.st_dev == out.st_dev &&
           st.st_ino == out.st_ino;
}

bool StandardStreams::SyncOutput(std::string& reason) {
    if (!OutputIsFile() || ::fsync(STDOUT_FILENO) == 0 || errno == EINVAL || errno == EROFS) {
        return true;
    }
    reason = std::strerror(errno);
    return false;
}
