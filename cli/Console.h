#pragma once

#include "cli/Progress.h"

#include <string>

namespace platform {
class FileError;
}

// Where vesk-cli's words go: closing texts on standard output (none with -q),
// errors and the engine's own boxes on standard error, the progress bar on
// standard error when it is a terminal.
class Console {
public:
    explicit Console(bool quiet);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // A closing text of a run that succeeded.
    void Status(const std::string& text);
    // A closing text of a run that failed or was cancelled; shown even with -q.
    void FailureStatus(const std::string& text);
    // An error or explanation, prefixed with the program's name.
    void Error(const std::string& text);
    void FileFailure(const platform::FileError& error);

    Progress& Bar() { return m_progress; }

private:
    bool m_quiet;
    Progress m_progress;
};
