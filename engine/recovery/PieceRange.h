#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace platform {
class File;
}

namespace recovery {

// Where the repair reads one file of a set, or writes it rebuilt: a file of
// its own, found by its name (kept open, or opened for each read when there
// are too many to keep open), or a byte range of a larger open file (a piece
// joined into an output at a known offset). Reads give zeros past the range's
// end and the file's; writes are cut at the range's end.
class PieceRange {
public:
    static constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();

    PieceRange() = default;
    // The file at path, opened now and kept when keepOpen, else for each read.
    // Throws platform::FileError when it cannot be opened.
    static PieceRange OfPath(const std::string& path, bool keepOpen);
    // The file open in file, owned from now on, from its start.
    static PieceRange Owning(std::unique_ptr<platform::File> file,
                             std::uint64_t length = kToTheEnd);
    // length bytes of file from offset; file stays the caller's and must
    // outlive the range.
    static PieceRange Within(platform::File& file, std::uint64_t offset, std::uint64_t length);

    bool Present() const { return m_file != nullptr || !m_path.empty(); }
    // The path for messages: the file's own, or the file the range lies in.
    const std::string& Path() const;
    std::uint64_t Offset() const { return m_offset; }

    // n bytes from at (within the range); zeros where the range or the file
    // has ended. Reads at an offset: several threads may read one range, or
    // ranges of one file, at once. Throws platform::FileError.
    void Read(std::uint64_t at, std::uint8_t* data, std::size_t n) const;
    // Writes n bytes at at (within the range), no further than its end; one
    // thread at a time.
    void Write(std::uint64_t at, const std::uint8_t* data, std::size_t n) const;
    // The file itself where the range owns it (nullptr otherwise).
    platform::File* Owned() const { return m_owned.get(); }

private:
    std::shared_ptr<platform::File> m_owned;
    platform::File* m_file = nullptr; // nullptr: opened by m_path for each read
    std::string m_path;
    std::uint64_t m_offset = 0;
    std::uint64_t m_length = kToTheEnd;
};

} // namespace recovery
