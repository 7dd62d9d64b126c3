#include "cli/Terminal.h"

#include "cli/StandardStreams.h"

#include <cstdio>

namespace {

// Standard input is read here and nowhere else, so that what a pipe gave
// beyond one answer waits for the next question, and a wait for an answer
// can look at the clock without losing typed bytes.
struct InputLines {
    std::string pending;
    bool ended = false;
};

InputLines& Input() {
    static InputLines input;
    return input;
}

std::optional<std::string> TakeLine() {
    InputLines& input = Input();
    auto end = input.pending.find('\n');
    if (end == std::string::npos) {
        if (!input.ended || input.pending.empty()) {
            return std::nullopt;
        }
        end = input.pending.size(); // the last line, without its line end
    }
    std::string line = input.pending.substr(0, end);
    input.pending.erase(0, end == input.pending.size() ? end : end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

} // namespace

bool Terminal::InputIsTerminal() {
    return StandardStreams::IsTerminal(StandardStreams::Stream::Input);
}

std::optional<std::string> Terminal::Ask(const std::string& question) {
    return AskWatching(question, {});
}

std::optional<std::string> Terminal::AskWatching(const std::string& question,
                                                 const std::function<void()>& everySecond) {
    StandardStreams::Write(stderr, question);
    std::fflush(stderr);
    InputLines& input = Input();
    for (;;) {
        if (auto line = TakeLine()) {
            return line;
        }
        if (input.ended) {
            StandardStreams::Write(stderr, "\n");
            return std::nullopt;
        }
        char buffer[4096];
        const long n = StandardStreams::ReadInput(buffer, sizeof buffer, everySecond ? 1000 : -1);
        if (n < 0) { // nothing typed for a second
            everySecond();
            std::fflush(stderr);
            continue;
        }
        if (n == 0) {
            input.ended = true;
        } else {
            input.pending.append(buffer, static_cast<std::size_t>(n));
        }
    }
}

bool Terminal::Confirm(const std::string& text) {
    std::string question = text + "\nPress Enter to continue, or q to cancel: ";
    for (;;) {
        auto answer = Ask(question);
        if (!answer || *answer == "q" || *answer == "Q") {
            return false;
        }
        if (answer->empty()) {
            return true;
        }
        question = "Press Enter to continue, or q to cancel: ";
    }
}
