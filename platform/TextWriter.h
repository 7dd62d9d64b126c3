#pragma once

#include "platform/File.h"

#include <string>
#include <string_view>

namespace platform {

// A buffered text writer over an open file object. Characters are written
// unchanged: no line terminators are added or translated.
class TextWriter {
public:
    explicit TextWriter(File& file) : m_file(file) {}
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
    ~TextWriter() = default; // call Close(): a destructor cannot report a failed write

    void WriteString(std::string_view text);
    // Writes what is buffered; the file stays open.
    void Close();

private:
    static constexpr std::size_t kBufferSize = 4096;
    File& m_file;
    std::string m_buffer;
};

} // namespace platform
