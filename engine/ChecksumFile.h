#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The checksum file beside a description (photos.vsk.sha256), in the form GNU
// sha256sum writes: one line per piece in order, and with the whole-file line
// asked for, one more for the whole file under its stored name, each
// "<64 hex digits><2 blanks><name>". A name holding a backslash, a line feed
// or a carriage return is written with those escaped (\\, \n, \r) and its line
// starts with a backslash.
//
// It is read as `sha256sum --check --strict` reads one: the binary marker
// ("<digest> *<name>"), the tagged form ("SHA256 (<name>) = <digest>"), one
// blank or tab between digest and name ("<digest> <name>", not mixed with the
// two-blank form in one file), upper-case digits, blanks before a line, CR LF
// line ends, a last line without its line feed, and comment lines ("#" first)
// and empty lines, which are skipped.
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
    // The lines of a checksum file, or nullopt when one is not in a form
    // sha256sum accepts (badLine, when given, then holds its number from 1).
    // A text with no checksum line at all gives an empty list.
    static std::optional<std::vector<Line>> Parse(const std::string& text,
                                                  std::size_t* badLine = nullptr);
    // The bytes the line for name takes, its line feed included.
    static std::uint64_t LineLength(const std::string& name);
};

} // namespace engine
