#include "cli/Console.h"

#include "cli/PathNames.h"
#include "cli/StandardStreams.h"
#include "platform/FileError.h"
#include "platform/MessageBox.h"

#include <cstdio>

Console::Console(bool quiet)
    : m_quiet(quiet), m_progress(stderr, !quiet && StandardStreams::ErrorDrawsProgress()) {
    // The engine's message boxes are the window's words, without the file's
    // name; vesk-cli says each failure itself from the result, in one line
    // that names the file. They only ever offer OK.
    platform::SetMessageBoxHandler(
        [](const std::string&, const std::string&, unsigned) { return platform::IDOK; });
}

Console::~Console() {
    platform::SetMessageBoxHandler({});
}

void Console::Status(const std::string& text) {
    m_progress.Clear();
    if (!m_quiet) {
        StandardStreams::Write(m_statusOut, text + "\n");
        std::fflush(m_statusOut);
    }
}

void Console::FailureStatus(const std::string& text) {
    m_progress.Clear();
    StandardStreams::Write(stderr, text + "\n");
}

void Console::Error(const std::string& text) {
    m_progress.Clear();
    std::string::size_type start = 0;
    for (;;) {
        auto end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        StandardStreams::Write(stderr, "vesk-cli: " + line + "\n");
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
}

void Console::Warning(const std::string& text) {
    Error("warning: " + text);
}

void Console::Note(const std::string& text) {
    if (!m_quiet) {
        Error(text);
    }
}

void Console::FileFailure(const platform::FileError& error) {
    Error(cli::Printable(error.Path()) + ": " + error.Reason());
}
