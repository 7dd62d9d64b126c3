/*
 * Reads and writes bytes at offsets relative to a range's start, on a file that is shared,
 * borrowed or reopened by path. The raw file pointer selects the mode: when it is null, Read opens
 * the path into a local file for that one call, otherwise it uses the file already open.
 */
#include "engine/recovery/PieceRange.h"

#include "platform/File.h"
#include "platform/FileError.h"

#include <algorithm>

namespace recovery {
namespace {

void OpenForReading(platform::File& file, const std::string& path) {
    if (!file.Open(path))
        throw platform::FileError(path, file.FailureReason());
}

} // namespace

PieceRange PieceRange::OfPath(const std::string& path, bool keepOpen) {
    PieceRange range;
    range.m_path = path;
    if (keepOpen) {
        range.m_owned = std::make_shared<platform::File>();
        OpenForReading(*range.m_owned, path);
        // Copies of the range share m_owned, so this pointer stays good while one of them lives.
        range.m_file = range.m_owned.get();
    }
    return range;
}

PieceRange PieceRange::Owning(std::unique_ptr<platform::File> file, std::uint64_t length) {
    PieceRange range;
    range.m_owned = std::move(file);
    range.m_file = range.m_owned.get();
    range.m_length = length;
    return range;
}

PieceRange PieceRange::Within(platform::File& file, std::uint64_t offset, std::uint64_t length) {
    PieceRange range;
    range.m_file = &file;
    range.m_offset = offset;
    range.m_length = length;
    return range;
}

const std::string& PieceRange::Path() const {
    return m_file != nullptr ? m_file->GetPath() : m_path;
}

void PieceRange::Read(std::uint64_t at, std::uint8_t* data, std::size_t n) const {
    platform::File own;
    platform::File* file = m_file;
    if (file == nullptr) {
        OpenForReading(own, m_path);
        file = &own;
    }
    std::size_t got = 0;
    if (at < m_length) {
        // With a length of 100, at = 90 and n = 20 ask for 10 bytes; the fill below zeroes the
        // rest, as it does after a short read.
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(n, m_length - at));
        got = file->ReadAt(m_offset + at, data, wanted);
    }
    std::fill(data + got, data + n, 0);
}

void PieceRange::Write(std::uint64_t at, const std::uint8_t* data, std::size_t n) const {
    if (at >= m_length)
        return;
    m_file->SeekTo(m_offset + at);
    m_file->Write(data, static_cast<std::size_t>(std::min<std::uint64_t>(n, m_length - at)));
}

} // namespace recovery
