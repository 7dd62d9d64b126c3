#include "platform/LineReader.h"

namespace platform {

int LineReader::Peek() {
    if (m_pos == m_end) {
        m_end = m_file.Read(m_buffer, sizeof m_buffer);
        m_pos = 0;
        if (m_end == 0) {
            return -1;
        }
    }
    return static_cast<unsigned char>(m_buffer[m_pos]);
}

int LineReader::Next() {
    int c = Peek();
    if (c >= 0) {
        ++m_pos;
    }
    return c;
}

bool LineReader::ReadLine(std::string& line, std::size_t maxChars) {
    line.clear();
    if (Peek() < 0) {
        return false;
    }
    while (line.size() < maxChars) {
        int c = Next();
        if (c < 0 || c == '\n') {
            return true;
        }
        if (c == '\r') {
            Next(); // the character after a carriage return belongs to the terminator
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
    // A full line: its terminator, if it comes next, still belongs to it.
    int c = Peek();
    if (c == '\n') {
        Next();
    } else if (c == '\r') {
        Next();
        Next();
    }
    return true;
}

} // namespace platform
