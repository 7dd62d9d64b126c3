/*
 * Computes the recovery slices of a set of pieces and writes them, with the packets describing the
 * set, to an index and one volume per slice. Write first derives the file IDs, slice size and set
 * ID, which the packet headers need, then goes through the slices in rounds: read and hash a range
 * of each piece, encode it, and store the result a round later. Checksums that end with the data
 * are filled in afterwards, and the files are committed last. The pieces are sorted by file ID
 * while m_inputs keeps the caller's order, so each Piece points back to its input.
 */
#include "engine/recovery/Par2SetWriter.h"

#include "VeskVersion.h"
#include "engine/recovery/Crc32.h"
#include "engine/recovery/Md5.h"
#include "engine/recovery/Par2Encoder.h"
#include "engine/recovery/Par2Packet.h"
#include "engine/recovery/RangeWorkers.h"
#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/OpenFiles.h"
#include "platform/Path.h"
#include "platform/Sha256.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

namespace recovery {
namespace {

// What Write keeps for an input from the first pass to the packets at the end. The input pointer
// also gives the index in m_inputs, by subtraction, once sorting has moved the pieces. wholeMd5
// and sha256 take the piece's own bytes, while sliceCrc also covers the zeros that fill up the
// slice.
struct Piece {
    const Par2Input* input = nullptr;
    std::uint64_t length = 0;
    Md5::Digest md5First16k{};
    Md5::Digest fileId{};
    std::unique_ptr<Md5> wholeMd5;
    std::unique_ptr<platform::Sha256> sha256;
    std::uint32_t sliceCrc = 0;
};

// Read may give fewer bytes than asked, so it is repeated until n are in or it gives 0; the caller
// compares the count.
std::size_t ReadFully(platform::File& file, std::uint8_t* buffer, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const std::size_t part = file.Read(buffer + got, n - got);
        if (part == 0)
            break;
        got += part;
    }
    return got;
}

// Pads on the left, never cuts: 7 at width 2 becomes 07, while 123 at width 2 stays 123.
std::string Digits(std::uint32_t value, std::size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

// The inputs' files: one handle each, kept open while the system lets this
// process hold them all (a set at the floppy size has hundreds of pieces:
// each is opened once), else opened for each read, so that a set of tens of
// thousands of pieces does not run out of handles. Each input is read by one
// thread at a time.
class InputFiles {
public:
    // Handles left for everything else.
    static constexpr std::size_t kHandlesSpared = 64;

    // m_kept has either a slot for each input or none at all, and its being empty is what tells
    // Read to open the file each time. With a limit of 1024 handles, 960 inputs are kept open and
    // 961 are not. The inputs are held by reference and must outlive this object.
    explicit InputFiles(const std::vector<Par2Input>& inputs)
        : m_inputs(inputs),
          m_kept(inputs.size() + kHandlesSpared <= platform::OpenFileLimit() ? inputs.size() : 0) {}

    // Opens the path anew instead of using a kept handle, so the check after the last round sees
    // the file that is at the path by then.
    static std::uint64_t LengthOf(const std::string& path) {
        platform::File file;
        Open(file, path);
        return file.GetLength();
    }

    // Exactly n bytes of input index from offset (within its file), or FileError.
    void Read(std::size_t index, std::uint64_t offset, std::uint8_t* buffer, std::size_t n) {
        const std::string& path = m_inputs[index].path;
        platform::File own;
        platform::File* file = &own;
        if (!m_kept.empty()) {
            // Opened at the first read. Threads reading different inputs touch different slots,
            // and the vector is never resized, so no lock is needed.
            std::unique_ptr<platform::File>& kept = m_kept[index];
            if (!kept) {
                kept = std::make_unique<platform::File>();
                Open(*kept, path);
            }
            file = kept.get();
        } else {
            Open(own, path);
        }
        file->SeekTo(offset);
        if (ReadFully(*file, buffer, n) != n)
            throw platform::FileError(path, "the file became shorter while it was read");
    }

private:
    static void Open(platform::File& file, const std::string& path) {
        if (!file.Open(path))
            throw platform::FileError(path, file.FailureReason());
    }

    // In the caller's order; Read's index counts in this list, not in the sorted pieces.
    const std::vector<Par2Input>& m_inputs;
    std::vector<std::unique_ptr<platform::File>> m_kept;
};

} // namespace

// The name is taken from the path before the path is moved from, as a braced list is evaluated
// from left to right.
Par2SetWriter::Par2SetWriter(std::string setName, std::vector<std::string> piecePaths,
                             std::size_t recoveryCount, unsigned threads)
    : m_setName(std::move(setName)), m_recoveryCount(recoveryCount), m_threads(threads) {
    // Lengths 0: taken from the files themselves.
    for (std::string& path : piecePaths)
        m_inputs.push_back({platform::FileNameOf(path), std::move(path), 0, 0, ""});
}

Par2SetWriter::Par2SetWriter(std::string setName, std::vector<Par2Input> inputs,
                             std::size_t recoveryCount, unsigned threads)
    : m_setName(std::move(setName)), m_inputs(std::move(inputs)), m_recoveryCount(recoveryCount),
      m_threads(threads) {}

// Divides the limit by the number of buffers and rounds down to a multiple of 64. With 100 pieces
// and 2 recovery slices there are 104 buffers, so 64 MiB gives 645277 and then 645248 bytes. The
// result stays between 64 bytes and 4 MiB.
void Par2SetWriter::SetMemoryLimit(std::uint64_t bytes) {
    // The inputs' ranges of a round and two rounds of recovery ranges.
    const std::uint64_t buffers = m_inputs.size() + 2 * m_recoveryCount;
    const std::uint64_t chunk = bytes / std::max<std::uint64_t>(buffers, 1) / 64 * 64;
    m_chunkSize = static_cast<std::size_t>(std::clamp<std::uint64_t>(chunk, 64, 4 << 20));
}

// Must pass VolumeName the same largest values as Write does, or the names foretold here would
// differ from those written.
std::vector<std::string> Par2SetWriter::FileNames(const std::string& setName, std::size_t count) {
    std::vector<std::string> names{setName + ".par2"};
    const auto largest = static_cast<std::uint32_t>(count == 0 ? 0 : count - 1);
    for (std::uint32_t r = 0; r < count; ++r)
        names.push_back(VolumeName(setName, r, 1, largest, 1));
    return names;
}

// The width comes from the largest value of the set, so the names sort by number: first 3 with a
// largest first of 10 gives vol03+1.
std::string Par2SetWriter::VolumeName(const std::string& setName, std::uint32_t first,
                                      std::uint32_t count, std::uint32_t largestFirst,
                                      std::uint32_t largestCount) {
    return setName + ".vol" + Digits(first, std::to_string(largestFirst).size()) + "+" +
           Digits(count, std::to_string(largestCount).size()) + ".par2";
}

std::vector<std::string> Par2SetWriter::Write(const std::string& folder, bool flush) {
    return Write(folder, std::vector<std::string>(m_recoveryCount, folder), flush);
}

std::vector<std::string> Par2SetWriter::Write(const std::string& indexFolder,
                                              const std::vector<std::string>& volumeFolders,
                                              bool flush) {
    if (volumeFolders.size() != m_recoveryCount)
        throw std::invalid_argument("one folder for each recovery volume is needed");
    const Par2Encoder encoder(m_inputs.size(), m_recoveryCount, m_threads);

    // What names the files: the MD5 of the first 16 KiB, the length, the name.
    InputFiles files(m_inputs);
    std::vector<Piece> pieces(m_inputs.size());
    std::uint64_t sliceSize = 4;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        piece.input = &m_inputs[i];
        const Par2Input& input = *piece.input;
        const std::uint64_t fileLength = files.LengthOf(input.path);
        // A length of 0 stands for the whole file, and the length found now is used for the rest
        // of the run.
        piece.length = input.length == 0 ? fileLength : input.length;
        if (piece.length == 0)
            throw std::invalid_argument(input.path +
                                        " is empty: a recovery set takes no empty piece");
        if (fileLength < input.offset + piece.length)
            throw platform::FileError(input.path, "the file is shorter than when it was split");
        std::string first(
            static_cast<std::size_t>(std::min<std::uint64_t>(16 * 1024, piece.length)), '\0');
        files.Read(i, input.offset, reinterpret_cast<std::uint8_t*>(first.data()), first.size());
        piece.md5First16k = Md5::Of(first.data(), first.size());
        // PAR 2.0 defines the file ID as the MD5 of these three fields in this order, the name
        // without padding.
        std::string idInput;
        Par2Packet::AppendDigest(idInput, piece.md5First16k);
        Par2Packet::AppendU64(idInput, piece.length);
        idInput += input.name;
        piece.fileId = Md5::Of(idInput.data(), idInput.size());
        piece.wholeMd5 = std::make_unique<Md5>();
        piece.sha256 = std::make_unique<platform::Sha256>();
        piece.sliceCrc = 0u;
        // Rounds up to a multiple of 4, so a piece of 10 bytes needs a slice of 12. The largest
        // piece decides, which lets each piece fit in a single slice.
        sliceSize = std::max(sliceSize, (piece.length + 3) / 4 * 4);
    }
    // Digests of an earlier Write must not remain when this one computes none.
    m_sha256s.clear();
    // The set orders its files, and so its input slices, by file ID.
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.fileId < b.fileId; });

    std::string mainBody;
    Par2Packet::AppendU64(mainBody, sliceSize);
    Par2Packet::AppendU32(mainBody, static_cast<std::uint32_t>(pieces.size()));
    for (const Piece& piece : pieces)
        Par2Packet::AppendDigest(mainBody, piece.fileId);
    // The set ID is the MD5 of the main packet's body, so slice size, IDs and their order must be
    // final here. Each packet header carries it.
    const Md5::Digest setId = Md5::Of(mainBody.data(), mainBody.size());

    // The recovery volumes, their recovery packet first: its MD5 is known
    // only once the slice has been computed.
    const std::uint32_t largestFirst = static_cast<std::uint32_t>(m_recoveryCount - 1);
    std::vector<std::unique_ptr<platform::File>> volumes;
    std::vector<std::unique_ptr<Md5>> volumeMd5s;
    std::vector<std::string> written;
    written.push_back(platform::JoinPath(indexFolder, m_setName + ".par2"));
    for (std::size_t r = 0; r < m_recoveryCount; ++r) {
        const std::string path = platform::JoinPath(
            volumeFolders[r],
            VolumeName(m_setName, static_cast<std::uint32_t>(r), 1, largestFirst, 1));
        auto volume = std::make_unique<platform::File>();
        if (!volume->Create(path))
            throw platform::FileError(path, volume->FailureReason());
        // The packet's length is known already, so the header can be written now; only its MD5
        // field is filled in later. The exponent is appended before hashing because it belongs to
        // the body that the MD5 covers.
        std::string header =
            Par2Packet::Header(setId, Par2Packet::kRecoverySliceType, 4 + sliceSize);
        Par2Packet::AppendU32(header, static_cast<std::uint32_t>(r));
        volume->Write(header.data(), header.size());
        auto md5 = std::make_unique<Md5>();
        md5->Add(header.data() + Par2Packet::kHashedFrom, header.size() - Par2Packet::kHashedFrom);
        volumes.push_back(std::move(volume));
        volumeMd5s.push_back(std::move(md5));
        written.push_back(path);
    }

    // SetChunkSize stores what it is given, so it is rounded here: 1000 becomes 960, and anything
    // below 64 becomes 64.
    const std::size_t chunk = std::max<std::size_t>(64, m_chunkSize / 64 * 64);
    std::vector<std::uint8_t> inputBuffer(pieces.size() * chunk);
    // Two rounds of recovery ranges: one round's are written and hashed
    // while the next round's inputs are read and hashed.
    std::vector<std::uint8_t> recoveryBuffer(2 * m_recoveryCount * chunk);
    std::vector<const std::uint8_t*> inputs(pieces.size());
    std::vector<std::uint8_t*> outputs(m_recoveryCount);
    RangeWorkers& workers = encoder.Workers();
    std::size_t previousLength = 0; // of the round whose recovery ranges are still to write
    // Rounds alternate between the two halves of recoveryBuffer: with 2 volumes, volume 1 of round
    // 3 lies in range 3. The length is previousLength, not the current round's n, which is shorter
    // when the last round is a partial one.
    const auto writeRecovery = [&](std::size_t r, std::size_t round) {
        const std::uint8_t* data =
            recoveryBuffer.data() + ((round % 2) * m_recoveryCount + r) * chunk;
        volumes[r]->Write(data, previousLength);
        volumeMd5s[r]->Add(data, previousLength);
    };
    std::size_t round = 0;
    // A slice of 2500000 bytes with a chunk of 1048576 takes three rounds, of 1048576, 1048576 and
    // 402848 bytes.
    for (std::uint64_t offset = 0; offset < sliceSize; offset += chunk, ++round) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk, sliceSize - offset));
        // Each piece read and hashed on a thread of its own, MD5 being the
        // slowest part of the work; beside them the previous round's
        // recovery ranges written and hashed, one volume an item.
        const std::size_t writes = round == 0 ? 0 : m_recoveryCount;
        // Items below pieces.size() are pieces and the rest are volumes. Each one changes only its
        // own piece, buffer range and pointer, or its own volume and MD5, so they can run side by
        // side. All must be done before Encode reads the buffers.
        workers.RunEach(pieces.size() + writes, [&](std::size_t item) {
            if (item >= pieces.size()) {
                writeRecovery(item - pieces.size(), round - 1);
                return;
            }
            Piece& piece = pieces[item];
            std::uint8_t* buffer = inputBuffer.data() + item * chunk;
            std::size_t got = 0;
            if (offset < piece.length) {
                got = static_cast<std::size_t>(std::min<std::uint64_t>(n, piece.length - offset));
                // Subtracting gives the input's index in the caller's order, which is the one
                // InputFiles uses.
                files.Read(static_cast<std::size_t>(piece.input - m_inputs.data()),
                           piece.input->offset + offset, buffer, got);
            }
            // Clears what an earlier round left behind the piece's end, since the checksum and the
            // encoder work on n bytes. A piece of 10 bytes in a slice of 12 gets two zeros.
            std::fill(buffer + got, buffer + n, 0);
            // A piece that ended before this round is handed over as null instead of a buffer of
            // zeros.
            inputs[item] = offset < piece.length ? buffer : nullptr;
            // Only the piece's own bytes, as this becomes the MD5 of the file; the slice's padding
            // is added to it at the end. The CRC below takes all n bytes instead, so it has
            // covered the whole slice after the last round.
            piece.wholeMd5->Add(buffer, got);
            if (m_computeSha256 || !piece.input->sha256.empty())
                piece.sha256->Add(buffer, got);
            piece.sliceCrc = Crc32(piece.sliceCrc, buffer, n);
        });
        for (std::size_t r = 0; r < m_recoveryCount; ++r)
            outputs[r] = recoveryBuffer.data() + ((round % 2) * m_recoveryCount + r) * chunk;
        // Fills the half of recoveryBuffer that belongs to this round. What it overwrites is from
        // two rounds back and was written out in the round before.
        encoder.Encode(inputs.data(), n, outputs.data());
        // Set only after RunEach, whose writes still needed the length of the round before.
        previousLength = n;
    }
    // The loop stores each round's ranges during the next one, so those of the last round are
    // still waiting. round has been counted past it, hence round - 1.
    if (round != 0)
        workers.RunEach(m_recoveryCount, [&](std::size_t r) { writeRecovery(r, round - 1); });

    // The critical packets, now that every checksum is known.
    std::string critical = Par2Packet::Build(setId, Par2Packet::kMainType, mainBody);
    for (Piece& piece : pieces) {
        const Par2Input& input = *piece.input;
        // Catches a file that changed size during the rounds. A part of a source only needs the
        // file to reach its end still, while a piece that is a whole file must have exactly the
        // length first seen.
        if (files.LengthOf(input.path) < input.offset + piece.length ||
            (input.length == 0 && files.LengthOf(input.path) != piece.length))
            throw platform::FileError(input.path, "the file changed its length while it was read");
        if (!input.sha256.empty() && piece.sha256->HexDigest() != input.sha256)
            throw platform::FileError(input.path,
                                      input.length == 0
                                          ? "the piece does not match its checksum"
                                          : "the bytes of " + input.name +
                                                " are no longer those packed: the file changed");
        // The order of the fields is the format: ID at 0, MD5 at 16, MD5 of the first 16 KiB at
        // 32, length at 48 and name at 56, where Par2SetReader::Files looks for them.
        std::string description;
        Par2Packet::AppendDigest(description, piece.fileId);
        // One slice per piece: the slice's MD5 is the file's with its padding.
        const Md5::Digest sliceMd5 = piece.wholeMd5->DigestWithZeros(sliceSize - piece.length);
        Par2Packet::AppendDigest(description, piece.wholeMd5->Finish());
        Par2Packet::AppendDigest(description, piece.md5First16k);
        Par2Packet::AppendU64(description, piece.length);
        Par2Packet::AppendPadded(description, input.name);
        critical += Par2Packet::Build(setId, Par2Packet::kFileDescriptionType, description);
        // The file ID and one entry of 20 bytes, as each piece is a single slice.
        std::string checksums;
        Par2Packet::AppendDigest(checksums, piece.fileId);
        Par2Packet::AppendDigest(checksums, sliceMd5);
        Par2Packet::AppendU32(checksums, piece.sliceCrc);
        critical += Par2Packet::Build(setId, Par2Packet::kSliceChecksumType, checksums);
    }
    // The pieces are in file ID order here, so each digest is put back at its input's place in the
    // caller's list.
    if (m_computeSha256) {
        m_sha256s.resize(pieces.size());
        for (const Piece& piece : pieces)
            m_sha256s[static_cast<std::size_t>(piece.input - m_inputs.data())] =
                piece.sha256->HexDigest();
    }
    std::string creator;
    Par2Packet::AppendPadded(creator, kVeskVersionText);
    critical += Par2Packet::Build(setId, Par2Packet::kCreatorType, creator);

    for (std::size_t r = 0; r < m_recoveryCount; ++r) {
        const Md5::Digest md5 = volumeMd5s[r]->Finish();
        // Goes back to fill in the MD5 of the recovery packet, then forward past its header,
        // exponent and slice to append the critical packets. They must start right there, because
        // a reader finds the next packet by the length of this one.
        volumes[r]->SeekTo(Par2Packet::kMd5Offset);
        volumes[r]->Write(md5.data(), md5.size());
        volumes[r]->SeekTo(Par2Packet::kHeaderSize + 4 + sliceSize);
        volumes[r]->Write(critical.data(), critical.size());
    }
    platform::File index;
    if (!index.Create(written.front()))
        throw platform::FileError(written.front(), index.FailureReason());
    index.Write(critical.data(), critical.size());
    // All the set's files or none of them.
    std::vector<std::string> committed;
    // Commits a file under its final name. When that fails, the ones committed before it are
    // removed again, so a failed Write does not leave a partial new set.
    const auto commit = [&](platform::File& file, const std::string& path) {
        if (file.Commit(m_replaceExisting, flush)) {
            committed.push_back(path);
            return;
        }
        const std::string reason = file.FailureReason();
        for (const std::string& done : committed)
            platform::RemoveFile(done);
        throw platform::FileError(path, reason);
    };
    // Reached only when each input has passed its checks and all contents are written, so an error
    // up to here commits none of the files.
    commit(index, written.front());
    for (std::size_t r = 0; r < m_recoveryCount; ++r)
        commit(*volumes[r], written[r + 1]);
    return written;
}

} // namespace recovery
