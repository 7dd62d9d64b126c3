#pragma once

#include "platform/File.h"

#include <cstddef>
#include <string>

namespace platform {

// Reads lines from an open file object through a small buffer.
//
// A line ends at a line feed, or at a carriage return, which also takes the
// character after it. A line holds at most maxChars characters; the rest of a
// longer line is read as the next line. At the end of the file ReadLine gives
// false and an empty line.
class LineReader {
public:
    explicit LineReader(File& file) : m_file(file) {}

    bool ReadLine(std::string& line, std::size_t maxChars);

private:
    // The next character, or -1 at the end of the file.
    int Next();
    int Peek();

    File& m_file;
    char m_buffer[4096];
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
};

} // namespace platform
