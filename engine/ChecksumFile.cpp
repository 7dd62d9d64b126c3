#include "engine/ChecksumFile.h"

namespace engine {

namespace {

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

bool IsDigest(const std::string& text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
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
    return Format({{std::string(64, '0'), name}}).size();
}

std::optional<std::vector<ChecksumFile::Line>> ChecksumFile::Parse(const std::string& text) {
    std::vector<Line> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            return std::nullopt; // every line ends with a line feed
        }
        std::string line = text.substr(at, end - at);
        at = end + 1;
        const bool escaped = !line.empty() && line[0] == '\\';
        if (escaped) {
            line.erase(0, 1);
        }
        if (line.size() < 67 || !IsDigest(line.substr(0, 64)) || line.compare(64, 2, "  ") != 0) {
            return std::nullopt;
        }
        std::string name;
        for (std::size_t i = 66; i < line.size(); ++i) {
            if (escaped && line[i] == '\\') {
                if (++i == line.size()) {
                    return std::nullopt;
                }
                const char c = line[i];
                if (c != '\\' && c != 'n' && c != 'r') {
                    return std::nullopt;
                }
                name += c == 'n' ? '\n' : c == 'r' ? '\r' : '\\';
            } else {
                name += line[i];
            }
        }
        lines.push_back({line.substr(0, 64), name});
    }
    return lines;
}

} // namespace engine
