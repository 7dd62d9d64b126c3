#pragma once

#include <functional>
#include <optional>
#include <string>

// Questions to the user: the question goes to standard error, the answer is
// one line of standard input (a terminal, or lines given by a pipe or a file).
class Terminal {
public:
    // True when standard input is a terminal, so somebody can answer.
    static bool InputIsTerminal();

    // Writes the question and reads one line without its line end; nullopt at
    // the end of the input, which counts as cancelling.
    static std::optional<std::string> Ask(const std::string& question);

    // As Ask, and while no line has come, calls everySecond about once a second
    // (to look for a disk just put in; it may write to standard error).
    static std::optional<std::string> AskWatching(const std::string& question,
                                                  const std::function<void()>& everySecond);

    // Asks until the answer is empty (true: go on) or q (false: cancel).
    static bool Confirm(const std::string& text);
};
