#include "cli/Console.h"

#include "cli/PathNames.h"
#include "cli/StandardStreams.h"
#include "platform/FileError.h"
#include "platform/MessageBox.h"

#include <cstdio>

Console::Console(bool quiet)
    : m_quiet(quiet), m_progress(stderr, !quiet && StandardStreams::ErrorDrawsProgress()) {
    // The engine's message boxes become messages; they only ever offer OK.
    platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
        std::string line = text;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        Error(line);
        return platform::IDOK;
    });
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
