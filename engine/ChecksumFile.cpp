#include "engine/ChecksumFile.h"

#include <cctype>

namespace engine {

namespace {

constexpr std::size_t kDigestLength = 64;

bool NeedsEscape(const std::string& name) {
    return name.find_first_of("\\\n\r") != std::string::npos;
}

std::string Escaped(const std::string& name) {
    std::string text;
    for (char c : name) {
        text += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    }
    return text;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// 64 hexadecimal digits of either case, as lower case; nullopt otherwise.
std::optional<std::string> DigestOf(const std::string& text) {
    if (text.size() != kDigestLength) {
        return std::nullopt;
    }
    std::string digest;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
        digest += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return digest;
}

// The name of an escaped line: \\, \n and \r stand for themselves; any other
// backslash, one at the end, or a zero byte makes the line unreadable.
std::optional<std::string> Unescaped(const std::string& text, bool escaped) {
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') {
            return std::nullopt;
        }
        if (!escaped || c != '\\') {
            name += c;
            continue;
        }
        if (++i == text.size()) {
            return std::nullopt;
        }
        const char e = text[i];
        if (e != '\\' && e != 'n' && e != 'r') {
            return std::nullopt;
        }
        name += e == 'n' ? '\n' : e == 'r' ? '\r' : '\\';
    }
    return name;
}

// "SHA256 (name) = digest", after "SHA256": the name ends at the last ")".
std::optional<ChecksumFile::Line> TaggedLine(const std::string& line, std::size_t at,
                                             bool escaped) {
    if (at < line.size() && line[at] == ' ') {
        ++at;
    }
    if (at >= line.size() || line[at] != '(') {
        return std::nullopt;
    }
    ++at;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || close < at) {
        return std::nullopt;
    }
    auto name = Unescaped(line.substr(at, close - at), escaped);
    std::size_t i = close + 1;
    while (i < line.size() && IsBlank(line[i])) {
        ++i;
    }
    if (!name || i >= line.size() || line[i] != '=') {
        return std::nullopt;
    }
    ++i;
    while (i < line.size() && IsBlank(line[i])) {
        ++i;
    }
    auto digest = DigestOf(line.substr(i));
    if (!digest) {
        return std::nullopt;
    }
    return ChecksumFile::Line{*digest, *name};
}

// One line without its line end. oneBlank: whether the file's lines put one
// blank between digest and name (no marker); unknown until a line shows it,
// and then the same for every line after.
std::optional<ChecksumFile::Line> ParseLine(const std::string& line,
                                            std::optional<bool>& oneBlank) {
    std::size_t at = 0;
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    const bool escaped = at < line.size() && line[at] == '\\';
    if (escaped) {
        ++at;
    }
    if (line.compare(at, 6, "SHA256") == 0) {
        return TaggedLine(line, at + 6, escaped);
    }
    // The digest, a blank or a tab, and a name of one byte at least.
    if (line.size() < at + kDigestLength + 2) {
        return std::nullopt;
    }
    auto digest = DigestOf(line.substr(at, kDigestLength));
    at += kDigestLength;
    if (!digest || !IsBlank(line[at])) {
        return std::nullopt;
    }
    ++at;
    const bool marker = line.size() - at > 1 && (line[at] == ' ' || line[at] == '*');
    if (!marker) {
        if (oneBlank == false) {
            return std::nullopt; // not mixed with the two-blank form
        }
        oneBlank = true;
    } else if (oneBlank != true) {
        oneBlank = false;
        ++at; // the text mode's blank or the binary mode's "*"
    }
    auto name = Unescaped(line.substr(at), escaped);
    if (!name) {
        return std::nullopt;
    }
    return ChecksumFile::Line{*digest, *name};
}

} // namespace

std::string ChecksumFile::PathFor(const std::string& descriptionPath) {
    return descriptionPath + ".sha256";
}

std::string ChecksumFile::Format(const std::vector<Line>& lines) {
    std::string text;
    for (const Line& line : lines) {
        const bool escape = NeedsEscape(line.name);
        text += (escape ? "\\" : "") + line.digest + "  " +
                (escape ? Escaped(line.name) : line.name) + "\n";
    }
    return text;
}

std::uint64_t ChecksumFile::LineLength(const std::string& name) {
    return Format({{std::string(kDigestLength, '0'), name}}).size();
}

std::optional<std::vector<ChecksumFile::Line>> ChecksumFile::Parse(const std::string& text,
                                                                   std::size_t* badLine) {
    std::vector<Line> lines;
    std::optional<bool> oneBlank;
    std::size_t number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (!line.empty() && line[0] == '#') {
            continue; // a comment
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back(); // one carriage return before the line feed
        }
        if (line.empty()) {
            continue;
        }
        auto parsed = ParseLine(line, oneBlank);
        if (!parsed) {
            if (badLine != nullptr) {
                *badLine = number;
            }
            return std::nullopt;
        }
        lines.push_back(std::move(*parsed));
    }
    return lines;
}

} // namespace engine
