#pragma once

#include "cli/Progress.h"

#include <string>

namespace platform {
class FileError;
}

// Where vesk-cli's words go: closing texts on standard output (none with -q;
// on standard error when standard output carries the joined file), errors on
// standard error (the engine's own boxes are left out: each failure is said
// from its result), the progress bar on standard error when it is a terminal.
class Console {
public:
    explicit Console(bool quiet);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Standard output carries data (unpack -o -): closing texts go to standard error.
    void KeepStandardOutputForData() { m_statusOut = stderr; }

    // A closing text of a run that succeeded.
    void Status(const std::string& text);
    // A closing text of a run that failed or was cancelled; shown even with -q.
    void FailureStatus(const std::string& text);
    // An error or explanation, prefixed with the program's name; each line of
    // a text of several lines is prefixed.
    void Error(const std::string& text);
    // Something the user should know about a run that went on; shown even with -q.
    void Warning(const std::string& text);
    // A fact about what was done, on standard error as errors are; not with -q.
    void Note(const std::string& text);
    void FileFailure(const platform::FileError& error);

    Progress& Bar() { return m_progress; }

private:
    bool m_quiet;
    std::FILE* m_statusOut = stdout;
    Progress m_progress;
};
