#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The checksum file beside a description (photos.vsk.sha256), in the form GNU
// sha256sum writes and reads: one line per piece in order, then one for the
// whole file under its stored name, each "<64 hex digits><2 blanks><name>".
// A name holding a backslash, a line feed or a carriage return is written
// with those escaped (\\, \n, \r) and its line starts with a backslash.
class ChecksumFile {
public:
    struct Line {
        std::string digest; // 64 lower-case hexadecimal digits
        std::string name;
        bool operator==(const Line&) const = default;
    };

    // The checksum file of a description: its path with ".sha256" added.
    static std::string PathFor(const std::string& descriptionPath);

    static std::string Format(const std::vector<Line>& lines);
    // The lines of a checksum file, or nullopt when one is not in the form.
    static std::optional<std::vector<Line>> Parse(const std::string& text);
    // The bytes the line for name takes, its line feed included.
    static std::uint64_t LineLength(const std::string& name);
};

} // namespace engine
