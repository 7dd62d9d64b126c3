#include "cli/Terminal.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

bool Terminal::InputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

bool Terminal::ErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

std::optional<std::string> Terminal::Ask(const std::string& question) {
    std::fputs(question.c_str(), stderr);
    std::fflush(stderr);
    std::string line;
    if (!std::getline(std::cin, line)) {
        std::fputs("\n", stderr);
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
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
