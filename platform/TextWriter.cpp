/*
 * Collects text and passes it to the file once 4096 bytes are gathered, or at Close.
 */
#include "platform/TextWriter.h"

namespace platform {

void TextWriter::WriteString(std::string_view text) {
    m_buffer.append(text);
    if (m_buffer.size() >= kBufferSize) {
        Close();
    }
}

void TextWriter::Close() {
    if (!m_buffer.empty()) {
        std::string pending;
        // Emptied first: if Write throws, a later Close does not write the same text again.
        pending.swap(m_buffer);
        m_file.Write(pending.data(), pending.size());
    }
}

} // namespace platform
