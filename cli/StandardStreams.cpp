/*
 * Implements the standard stream calls on POSIX descriptors. One piece of state is shared: the
 * descriptor that answers are read from, which starts as standard input and is switched to the
 * terminal by AnswersFromTerminal. Both the terminal test for input and ReadInput go by it, so the
 * switch has to come before the first question.
 */
#include "cli/StandardStreams.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the answers to questions are read: standard input, or the terminal.
int g_answers = STDIN_FILENO;

int DescriptorOf(StandardStreams::Stream stream) {
    switch (stream) {
    case StandardStreams::Stream::Input:
        return g_answers;
    case StandardStreams::Stream::Output:
        return STDOUT_FILENO;
    case StandardStreams::Stream::Error:
        break;
    }
    return STDERR_FILENO;
}

// Fills out for the caller to compare, and is true only for a regular file.
bool OutputStatus(struct stat& out) {
    return ::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode);
}

} // namespace

void StandardStreams::Prepare() {}

bool StandardStreams::Write(std::FILE* stream, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

std::vector<std::string> StandardStreams::Arguments(int argc, char* argv[]) {
    // With argc 0 both ends of the range are argv, giving an empty list; with argc 3 it holds
    // argv[1] and argv[2].
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool StandardStreams::AnswersFromTerminal() {
    int fd;
    do {
        // O_NOCTTY keeps the open from making this the controlling terminal, and a signal during
        // the open only repeats it.
        fd = ::open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return false;
    }
    g_answers = fd; // kept open to the exit
    return true;
}

bool StandardStreams::IsTerminal(Stream stream) {
    return ::isatty(DescriptorOf(stream)) == 1;
}

bool StandardStreams::ErrorDrawsProgress() {
    return IsTerminal(Stream::Error);
}

long StandardStreams::ReadInput(char* buffer, std::size_t size, int waitMilliseconds) {
    for (;;) {
        // A negative wait skips poll, and the read itself blocks until something comes.
        if (waitMilliseconds >= 0) {
            pollfd ready{g_answers, POLLIN, 0};
            const int n = ::poll(&ready, 1, waitMilliseconds);
            if (n == 0) {
                return -1;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
        }
        const ssize_t n = ::read(g_answers, buffer, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A read error is given as 0, so callers treat it as the end of the input and stop asking.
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
    // Device and inode together identify a file, so another spelling of the path or a link still
    // matches.
    return OutputStatus(out) && ::stat(path.c_str(), &st) == 0 && st.st_dev == out.st_dev &&
           st.st_ino == out.st_ino;
}

bool StandardStreams::SyncOutput(std::string& reason) {
    // EINVAL and EROFS mean that the file cannot be synced at all, which is not counted as a
    // failure. Pipes and terminals never reach fsync.
    if (!OutputIsFile() || ::fsync(STDOUT_FILENO) == 0 || errno == EINVAL || errno == EROFS) {
        return true;
    }
    reason = std::strerror(errno);
    return false;
}
