#include "shell/win32/CommandLine.h"

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

} // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
    std::vector<std::wstring> args;
    std::size_t i = 0;
    const std::size_t n = line.size();
    std::wstring arg;
    // The program's name: no backslash or quote rule applies to it.
    if (i < n && line[i] == L'"') {
        ++i;
        while (i < n && line[i] != L'"') {
            arg += line[i++];
        }
        if (i < n) {
            ++i;
        }
    } else {
        while (i < n && !IsBlank(line[i])) {
            arg += line[i++];
        }
    }
    args.push_back(arg);

    for (;;) {
        while (i < n && IsBlank(line[i])) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        arg.clear();
        // 0 outside a quoted part, 1 inside, 2 right after a quote that
        // closed one (a third quote then is a quote of the argument).
        int quotes = 0;
        while (i < n && !(quotes == 0 && IsBlank(line[i]))) {
            if (line[i] == L'\\') {
                std::size_t backslashes = 0;
                while (i < n && line[i] == L'\\') {
                    ++backslashes;
                    ++i;
                }
                if (i < n && line[i] == L'"') {
                    arg.append(backslashes / 2, L'\\');
                    if (backslashes % 2 == 1) {
                        arg += L'"';
                        ++i;
                    }
                } else {
                    arg.append(backslashes, L'\\');
                }
                continue;
            }
            if (line[i] == L'"') {
                // A run of quotes: each one counts, every third is kept.
                while (i < n && line[i] == L'"') {
                    if (++quotes == 3) {
                        arg += L'"';
                        quotes = 0;
                    }
                    ++i;
                }
                if (quotes == 2) {
                    quotes = 0;
                }
                continue;
            }
            arg += line[i++];
        }
        args.push_back(arg);
    }
    return args;
}
