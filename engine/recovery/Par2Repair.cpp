/*
 * Finds which slices of a recovery set's files are lost and computes them again from the good
 * slices and as many recovery slices. The constructors fill m_checks, either by hashing the copies
 * found in folders or from the caller's word on which joined pieces are lost. Rebuild and
 * RebuildInPlace then share one path: refuse if too little was found, invert the equations, size
 * the buffers, and go through the slices in rounds that are solved, written and added to running
 * checksums. Their state lives in one Rebuilding job, and they differ in where they read and
 * write: Rebuild makes new files and commits them once the checks have passed, RebuildInPlace
 * fills ranges of the joined file.
 */
#include "engine/recovery/Par2Repair.h"

#include "engine/recovery/Crc32.h"
#include "engine/recovery/GaloisField16.h"
#include "engine/recovery/Md5.h"
#include "engine/recovery/Par2Encoder.h"
#include "engine/recovery/RangeWorkers.h"
#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/OpenFiles.h"
#include "platform/Path.h"
#include "platform/Sha256.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace recovery {
namespace {

// Handles left for everything else when the files found are kept open.
constexpr std::size_t kHandlesSpared = 64;
// Of a good slice, the bytes a thread reads and takes out at a time: they
// stay in its cache for the k multiply-adds.
constexpr std::size_t kStep = 128 * 1024;

void OpenForReading(platform::File& file, const std::string& path) {
    if (!file.Open(path))
        throw platform::FileError(path, file.FailureReason());
}

// Reads n bytes at offset, zeros where the file has ended.
void ReadPadded(platform::File& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t n) {
    // A read may give fewer bytes than asked, so it is repeated until the buffer is full or
    // nothing more comes; the tail not reached is then zeroed, which is how the set's checksums
    // see a short last slice.
    std::size_t got = 0;
    if (offset < file.GetLength()) {
        file.SeekTo(offset);
        while (got < n) {
            const std::size_t part = file.Read(buffer + got, n - got);
            if (part == 0)
                break;
            got += part;
        }
    }
    std::fill(buffer + got, buffer + n, 0);
}

std::string ListOf(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Inverts the square matrix m (row by row, k x k) in place by Gauss-Jordan
// elimination; false when it is singular.
bool Invert(std::vector<std::uint16_t>& m, std::size_t k) {
    // Starts as the identity and goes through the same row steps as m; once m has become the
    // identity, this holds the inverse.
    std::vector<std::uint16_t> inverse(k * k, 0);
    for (std::size_t i = 0; i < k; ++i)
        inverse[i * k + i] = 1;
    for (std::size_t column = 0; column < k; ++column) {
        // A zero on the diagonal cannot be scaled to 1, so a row further down with a nonzero entry
        // in this column is swapped in. Rows above are not looked at: they already hold the pivots
        // of earlier columns. With none left the matrix has no inverse, and m stays half reduced,
        // so the caller must not use it after false.
        std::size_t pivot = column;
        while (pivot < k && m[pivot * k + column] == 0)
            ++pivot;
        if (pivot == k)
            return false;
        for (std::size_t j = 0; j < k; ++j) {
            std::swap(m[pivot * k + j], m[column * k + j]);
            std::swap(inverse[pivot * k + j], inverse[column * k + j]);
        }
        const std::uint16_t scale = GaloisField16::Inverse(m[column * k + column]);
        for (std::size_t j = 0; j < k; ++j) {
            m[column * k + j] = GaloisField16::Multiply(m[column * k + j], scale);
            inverse[column * k + j] = GaloisField16::Multiply(inverse[column * k + j], scale);
        }
        for (std::size_t row = 0; row < k; ++row) {
            // The factor is copied before the row changes, since the loop below overwrites m[row *
            // k + column] itself. Addition and subtraction are both XOR in this field, so XORing
            // in factor times the pivot row, whose pivot is now 1, clears the entry: factor ^
            // factor * 1 = 0.
            const std::uint16_t factor = m[row * k + column];
            if (row == column || factor == 0)
                continue;
            for (std::size_t j = 0; j < k; ++j) {
                m[row * k + j] ^= GaloisField16::Multiply(factor, m[column * k + j]);
                inverse[row * k + j] ^= GaloisField16::Multiply(factor, inverse[column * k + j]);
            }
        }
    }
    m = inverse;
    return true;
}

} // namespace

Par2Repair::Par2Repair(const Par2SetReader& set, std::vector<std::string> folders, unsigned threads)
    : m_files(set.Files()), m_recovery(set.RecoverySlices()), m_sliceSize(set.SliceSize()),
      m_threads(threads == 0 ? 1 : threads) {
    if (!set.HasMain())
        throw std::runtime_error("no main packet found: the recovery set cannot be read");
    // Must come before the files are looked for: it sizes m_checks, which the workers index, and
    // refuses names that would lead out of the folders.
    Describe();
    // The files are checked side by side: hashing is most of the time.
    RangeWorkers workers(m_threads);
    // Each call writes only m_checks[f], and each check has its own goodSlices, so the threads
    // share no packed bits of a vector<bool> and need no lock.
    workers.RunEach(m_files.size(), [&](std::size_t f) {
        const Par2FileEntry& entry = m_files[f];
        Par2FileCheck& check = m_checks[f];
        for (const std::string& folder : folders) {
            const std::string path = platform::JoinPath(folder, entry.name);
            platform::File probe;
            if (!probe.Open(path))
                continue;
            probe.Close();
            // Starts from a copy of the entry's check to keep its name, length and first slice;
            // Check fills in the path, the status and each slice's flag.
            Par2FileCheck found = check;
            Check(entry, path, found);
            const auto good = [](const Par2FileCheck& c) {
                return std::count(c.goodSlices.begin(), c.goodSlices.end(), true);
            };
            // The first copy found replaces Missing even without one good slice. After that a copy
            // must be Good or have strictly more good slices, so on a tie the earlier folder wins.
            // The status is tested apart from the count because a copy that is too long can have
            // all its slices good and still be Damaged.
            if (check.status == Par2FileStatus::Missing || found.status == Par2FileStatus::Good ||
                good(found) > good(check))
                check = found;
            if (check.status == Par2FileStatus::Good)
                break;
        }
    });
}

void Par2Repair::Describe() {
    // Zero would be a divisor below, and a multiple of 4 keeps the 16-bit words of the arithmetic
    // whole in each slice.
    if (m_sliceSize == 0 || m_sliceSize % 4 != 0)
        throw std::runtime_error("the recovery set gives a slice size of " +
                                 std::to_string(m_sliceSize));
    // Slices are numbered through the whole set in the order of m_files: files of 3 and 2 slices
    // start at 0 and 3. The number picks the slice's constant in the equations, so another order
    // of files would give wrong data.
    std::size_t slice = 0;
    m_checks.resize(m_files.size());
    for (std::size_t f = 0; f < m_files.size(); ++f) {
        const Par2FileEntry& entry = m_files[f];
        // The count is the length rounded up to whole slices: 10 bytes in slices of 4 need 3
        // checksums, and an empty file needs none. The loops over entry.slices and goodSlices rely
        // on this match.
        if (!entry.described ||
            entry.slices.size() != (entry.length + m_sliceSize - 1) / m_sliceSize)
            throw std::runtime_error(
                "the recovery set's packets do not describe each of its files: "
                "give the folders of more of its volumes");
        // The names come from the set's files: one that leaves its folder
        // would have a rebuild write elsewhere.
        if (entry.name.empty() || entry.name == "." || entry.name == ".." ||
            entry.name.find_first_of("/\\:") != std::string::npos)
            throw std::runtime_error("the recovery set names a file \"" + entry.name +
                                     "\" that is not a plain file name: it is not rebuilt");
        Par2FileCheck& check = m_checks[f];
        check.name = entry.name;
        check.length = entry.length;
        check.firstSlice = slice;
        // Each slice counts as lost until a copy shows otherwise, so a file never found needs no
        // further marking.
        check.goodSlices.assign(entry.slices.size(), false);
        slice += entry.slices.size();
    }
}

Par2Repair::Par2Repair(const Par2SetReader& set, platform::File& reader, platform::File& writer,
                       const std::vector<Par2JoinedPiece>& pieces, unsigned threads)
    : m_files(set.Files()), m_recovery(set.RecoverySlices()), m_sliceSize(set.SliceSize()),
      m_threads(threads == 0 ? 1 : threads) {
    if (!set.HasMain())
        throw std::runtime_error("no main packet found: the recovery set cannot be read");
    Describe();
    m_joinedReader = &reader;
    m_joined.resize(m_files.size());
    m_places.resize(m_files.size());
    for (std::size_t f = 0; f < m_files.size(); ++f) {
        // Pieces are matched by name, so their order in the list does not matter. A set file
        // without a piece is refused, while a piece the set does not name is passed over.
        const auto piece =
            std::find_if(pieces.begin(), pieces.end(),
                         [&](const Par2JoinedPiece& p) { return p.name == m_files[f].name; });
        if (piece == pieces.end())
            throw std::runtime_error("the recovery set holds " + m_files[f].name +
                                     ", which is not a piece of this archive: it is another "
                                     "archive's");
        Par2FileCheck& check = m_checks[f];
        check.path = reader.GetPath();
        if (piece->lost) {
            check.status = Par2FileStatus::Missing;
            // The range takes the length from the set, as a lost piece has no data of its own to
            // measure. Its goodSlices stay false from Describe, which is what makes LostSlices and
            // SetUpEquations count them.
            m_places[f] = PieceRange::Within(writer, piece->offset, check.length);
        } else {
            check.status = Par2FileStatus::Good;
            check.goodSlices.assign(check.goodSlices.size(), true);
            m_joined[f] = PieceRange::Within(reader, piece->offset, check.length);
        }
    }
}

void Par2Repair::Check(const Par2FileEntry& entry, const std::string& path,
                       Par2FileCheck& check) const {
    platform::File file;
    OpenForReading(file, path);
    const std::uint64_t length = file.GetLength();
    Md5 whole;
    Md5 sliceMd5;
    // Slices are hashed in parts of at most 1 MiB, so a thread's memory stays bounded however long
    // a slice is.
    std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(m_sliceSize, 1024 * 1024));
    // A wrong length alone makes the file Damaged, even when each slice matches after padding or
    // cutting.
    bool allGood = length == entry.length;
    const bool singleSlice = entry.slices.size() == 1;
    for (std::size_t k = 0; k < entry.slices.size(); ++k) {
        std::uint32_t crc = 0u;
        const std::uint64_t start = k * m_sliceSize;
        for (std::uint64_t done = 0; done < m_sliceSize;) {
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::uint64_t>(buffer.size(), m_sliceSize - done));
            ReadPadded(file, start + done, buffer.data(), n);
            // Bytes past the length the set gives count as zeros: a longer
            // copy has good slices and is rewritten at its length.
            if (start + done + n > entry.length) {
                // With a set length of 10 and slices of 4, the third slice starts at 8: keep is 2,
                // and the last 2 of its 4 bytes become zeros.
                const std::uint64_t keep =
                    start + done < entry.length ? entry.length - (start + done) : 0;
                std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(keep),
                          buffer.begin() + static_cast<std::ptrdiff_t>(n), 0);
            }
            // real counts the bytes the file has here and wanted those the set gives it. The
            // whole-file MD5 takes the smaller of the two, because it covers no padding, while the
            // slice's MD5 and CRC-32 take all n. For a set length of 10 and the part from 8 to 12,
            // a 9-byte copy adds 1 byte to the whole and a 12-byte copy adds 2.
            const std::uint64_t real =
                std::min<std::uint64_t>(n, start + done < length ? length - (start + done) : 0);
            const std::uint64_t wanted = std::min<std::uint64_t>(
                n, start + done < entry.length ? entry.length - (start + done) : 0);
            whole.Add(buffer.data(), static_cast<std::size_t>(std::min(real, wanted)));
            // With one slice the two hashes differ only in the trailing zeros, so the bytes are
            // hashed once and the slice's digest is derived from whole.
            if (!singleSlice)
                sliceMd5.Add(buffer.data(), n);
            crc = Crc32(crc, buffer.data(), n);
            done += n;
        }
        // A file of one slice: the slice is the file's bytes and zeros.
        const Md5::Digest sliceDigest =
            singleSlice ? whole.DigestWithZeros(m_sliceSize - std::min(length, entry.length))
                        : sliceMd5.Finish();
        check.goodSlices[k] = sliceDigest == entry.slices[k].first && crc == entry.slices[k].second;
        allGood = allGood && check.goodSlices[k];
    }
    check.path = path;
    check.status =
        allGood && whole.Finish() == entry.md5 ? Par2FileStatus::Good : Par2FileStatus::Damaged;
}

std::size_t Par2Repair::LostSlices() const {
    std::size_t lost = 0;
    for (const Par2FileCheck& check : m_checks)
        lost += static_cast<std::size_t>(
            std::count(check.goodSlices.begin(), check.goodSlices.end(), false));
    return lost;
}

// Goes by status and not by lost slices: a copy that is too long, or a missing empty file, needs
// writing again although LostSlices counts nothing for it.
bool Par2Repair::NeedsRepair() const {
    return std::any_of(m_checks.begin(), m_checks.end(), [](const Par2FileCheck& check) {
        return check.status != Par2FileStatus::Good;
    });
}

// One rebuild's state: the slices lost and those good, the equations that
// give the lost from the recovery slices, where the files are read and
// written, and the buffers of a round.
struct Par2Repair::Rebuilding {
    // A slice by its number in the set, with the file it lies in and its place there.
    struct Source {
        // The number in the set picks the constant for the equations; the file and the slice
        // within it give the place to read or write.
        std::size_t number;
        std::size_t file;
        std::size_t slice;
    };
    std::vector<Source> lost;
    std::vector<Source> good;
    std::size_t k = 0; // the lost slices, as many as the equations taken
    std::vector<std::uint32_t> exponents;
    // Held by pointer so that each File keeps its address while the vector grows: the ranges in
    // recovery are made from references to them.
    std::vector<std::unique_ptr<platform::File>> recoveryFiles;
    std::vector<PieceRange> recovery;  // each recovery slice's data in its volume
    std::vector<std::uint16_t> matrix; // k x k, inverted
    std::vector<PieceRange> inputs;    // each file found, where it is read
    std::vector<PieceRange> outputs;   // each file rebuilt, where it is written
    std::vector<PieceRange> readBack;  // and where it is read back
    std::vector<std::string> written;
    std::size_t chunk = 0;
    std::size_t step = 0; // of a thread's range: one good slice's bytes at a time
    // One chunk long; it copies the good slices into new files before the rounds and reads outputs
    // back for the SHA-256 after them.
    std::vector<std::uint8_t> buffer;
    // Each round's ranges: the recovery slices' residues and the rebuilt ones.
    std::vector<std::uint8_t> residues;
    std::vector<std::uint8_t> rebuilt;
    // One row for each equation, with a column for each good slice: row j, column g lies at j *
    // good.size() + g.
    std::vector<std::uint16_t> goodFactors;
    // A running MD5 and CRC-32 for each lost slice, fed round by round.
    std::vector<std::unique_ptr<Md5>> md5s;
    std::vector<std::uint32_t> crcs;
};

// Has to run before SetUpEquations, which takes one recovery slice for each lost one and indexes
// that many exponents.
void Par2Repair::RefuseTooFew() const {
    std::vector<std::string> missing;
    std::vector<std::string> damaged;
    for (const Par2FileCheck& check : m_checks) {
        if (check.status == Par2FileStatus::Missing)
            missing.push_back(check.name);
        else if (check.status == Par2FileStatus::Damaged)
            damaged.push_back(check.name);
    }
    const std::size_t lostCount = LostSlices();
    if (lostCount > m_recovery.size()) {
        std::string what;
        if (!missing.empty())
            what += "missing: " + ListOf(missing);
        if (!damaged.empty())
            what += std::string(what.empty() ? "" : "; ") + "damaged: " + ListOf(damaged);
        throw std::runtime_error(std::to_string(lostCount) + " slices lost (" + what +
                                 ") and only " + std::to_string(m_recovery.size()) +
                                 " recovery slices found: too few to rebuild them");
    }
}

void Par2Repair::SetUpEquations(Rebuilding& job) const {
    // Sorts each slice of the set into good or lost, in ascending number. The position in lost is
    // from then on the slice's column in the matrix and its row in rebuilt, md5s and crcs.
    for (std::size_t f = 0; f < m_checks.size(); ++f)
        for (std::size_t s = 0; s < m_checks[f].goodSlices.size(); ++s)
            (m_checks[f].goodSlices[s] ? job.good : job.lost)
                .push_back({m_checks[f].firstSlice + s, f, s});
    // The first k recovery slices give as many equations.
    const std::size_t k = job.k = job.lost.size();
    // The map gives the lowest exponents first; any further recovery slices are left unopened.
    for (const auto& [exponent, where] : m_recovery) {
        if (job.exponents.size() == k)
            break;
        job.exponents.push_back(exponent);
        job.recoveryFiles.push_back(std::make_unique<platform::File>());
        OpenForReading(*job.recoveryFiles.back(), where.path);
        job.recovery.push_back(
            PieceRange::Within(*job.recoveryFiles.back(), where.dataOffset, m_sliceSize));
    }
    // A recovery slice with exponent e is the sum of each data slice times its constant to the
    // power e. Row j keeps only the terms of the lost slices. With slices 1 and 4 lost and
    // exponents 0 and 1, the rows are (1, 1) and (c1, c4), c being the constants.
    job.matrix.resize(k * k);
    for (std::size_t j = 0; j < k; ++j)
        for (std::size_t l = 0; l < k; ++l)
            job.matrix[j * k + l] = GaloisField16::Power(
                Par2Encoder::InputConstant(job.lost[l].number), job.exponents[j]);
    // Having enough recovery slices does not settle it: the chosen rows can still depend on one
    // another, so this can throw although Repairable is true.
    if (!Invert(job.matrix, k))
        throw std::runtime_error(
            "the recovery slices found cannot rebuild these lost slices together");
    // The same powers for the good slices. SolveRound uses them to take the known terms out of
    // each recovery slice.
    job.goodFactors.resize(k * job.good.size());
    for (std::size_t j = 0; j < k; ++j)
        for (std::size_t g = 0; g < job.good.size(); ++g)
            job.goodFactors[j * job.good.size() + g] = GaloisField16::Power(
                Par2Encoder::InputConstant(job.good[g].number), job.exponents[j]);
}

void Par2Repair::SizeRounds(Rebuilding& job) const {
    const std::size_t k = job.k;
    // A round holds the residues and the rebuilt ranges of the k lost slices
    // and, for each thread, one step of one good slice at a time.
    job.step = static_cast<std::size_t>(std::min<std::uint64_t>(kStep, m_sliceSize));
    const std::uint64_t steps = std::uint64_t{m_threads} * job.step;
    // The threads' scratch steps come off the limit first; if they would take half of it or more,
    // the chunks are sized from half the limit instead.
    const std::uint64_t left =
        m_memoryLimit > 2 * steps ? m_memoryLimit - steps : m_memoryLimit / 2;
    // Each lost slice needs two chunks, residue and rebuilt, and the shared buffer is one more.
    // With the default 32 MiB and 4 threads, long slices and 20 lost, 33,030,144 / 41 rounds down
    // to 805,568 bytes; with 3 lost, 4,718,592 would fit and the chunk size of 1 MiB decides.
    const std::uint64_t fitting = std::max<std::uint64_t>(64, left / (2 * k + 1) / 64 * 64);
    job.chunk = static_cast<std::size_t>(std::min<std::uint64_t>(
        std::max<std::uint64_t>(64, std::min<std::uint64_t>(fitting, m_chunkSize) / 64 * 64),
        m_sliceSize));
    // A round is no longer than a chunk, so a longer step would only waste scratch memory.
    job.step = std::min(job.step, job.chunk);
    job.buffer.resize(job.chunk);
    job.residues.resize(k * job.chunk);
    job.rebuilt.resize(k * job.chunk);
    job.crcs.assign(k, 0u);
    for (std::size_t l = 0; l < k; ++l)
        job.md5s.push_back(std::make_unique<Md5>());
}

// Needs SizeRounds to have run, as copying the good slices uses the job's chunk and buffer.
void Par2Repair::OpenFiles(Rebuilding& job, const std::string& folder) const {
    job.inputs.resize(m_checks.size());
    job.outputs.resize(m_checks.size());
    job.readBack.resize(m_checks.size());
    // The files found stay open while the system lets this process keep
    // them all; else each is opened for each read.
    const bool keepOpen = m_checks.size() + kHandlesSpared <= platform::OpenFileLimit();
    for (std::size_t f = 0; f < m_checks.size(); ++f) {
        const Par2FileCheck& check = m_checks[f];
        // The input is set before CreateOutput because a damaged file's good slices are copied out
        // of it. A missing file has no path and no good slices, so its empty range is not read.
        if (!check.path.empty())
            job.inputs[f] = PieceRange::OfPath(check.path, keepOpen);
        if (check.status != Par2FileStatus::Good)
            CreateOutput(job, f, platform::JoinPath(folder, check.name));
    }
}

void Par2Repair::CreateOutput(Rebuilding& job, std::size_t f, const std::string& path) const {
    const Par2FileCheck& check = m_checks[f];
    auto created = std::make_unique<platform::File>();
    if (!created->Create(path))
        throw platform::FileError(path, created->FailureReason());
    // A second handle on the file being written, through which CheckRebuilt reads it back before
    // it is committed.
    auto back = std::make_unique<platform::File>();
    if (!back->OpenWritten(*created))
        throw platform::FileError(path, back->FailureReason());
    job.outputs[f] = PieceRange::Owning(std::move(created), check.length);
    job.readBack[f] = PieceRange::Owning(std::move(back), check.length);
    // Paths are added in file order, one for each output; Rebuild counts along with them to name a
    // file that fails to commit.
    job.written.push_back(path);
    // Its good slices are copied in first.
    for (std::size_t s = 0; s < check.goodSlices.size(); ++s) {
        if (!check.goodSlices[s])
            continue;
        const std::uint64_t start = s * m_sliceSize;
        // The copy stops at the file's length: for 10 bytes in slices of 4, the last slice copies
        // bytes 8 to 10 and no padding.
        const std::uint64_t end = std::min<std::uint64_t>(start + m_sliceSize, check.length);
        for (std::uint64_t at = start; at < end; at += job.chunk) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(job.chunk, end - at));
            job.inputs[f].Read(at, job.buffer.data(), n);
            job.outputs[f].Write(at, job.buffer.data(), n);
        }
    }
}

void Par2Repair::SolveRound(Rebuilding& job, RangeWorkers& workers, std::uint64_t offset,
                            std::size_t n) const {
    const std::size_t k = job.k;
    const std::size_t chunk = job.chunk;
    // Each thread takes its range of the round through every slice: the
    // recovery slices' bytes there, each good slice's read (one step at a
    // time, while it is in the cache) and taken out of them, and then the
    // lost slices from the inverted matrix. Reading is shared out as the
    // arithmetic is.
    workers.Run(n, [&](std::size_t begin, std::size_t end) {
        // The threads write to shared buffers, but each only within its own begin to end of every
        // row, so they need no lock. An empty range gives an empty scratch and the loop does not
        // start.
        std::vector<std::uint8_t> scratch(std::min(job.step, end - begin));
        for (std::size_t at = begin; at < end; at += scratch.size()) {
            const std::size_t m = std::min(scratch.size(), end - at);
            // Residue j begins as the recovery slice's own bytes, overwriting what the last round
            // left there.
            for (std::size_t j = 0; j < k; ++j)
                job.recovery[j].Read(offset + at, job.residues.data() + j * chunk + at, m);
            for (std::size_t g = 0; g < job.good.size(); ++g) {
                const Rebuilding::Source& source = job.good[g];
                // The place in the file: slice 2 of a set with slices of 4,096, at offset 1,024 of
                // the slice, is read from 9,216.
                const std::uint64_t from = source.slice * m_sliceSize + offset + at;
                const std::uint64_t length = m_checks[source.file].length;
                if (from >= length)
                    continue; // zeros: nothing to take out
                job.inputs[source.file].Read(from, scratch.data(), m);
                // Bytes past the file's end count as zeros, whatever a longer copy holds.
                if (length - from < m)
                    std::fill(scratch.data() + (length - from), scratch.data() + m, 0);
                for (std::size_t j = 0; j < k; ++j)
                    GaloisField16::MultiplyAdd(job.goodFactors[j * job.good.size() + g],
                                               scratch.data(), job.residues.data() + j * chunk + at,
                                               m);
            }
            // Must follow the loop over the good slices: only then do the residues hold nothing
            // but the lost slices' terms, and row l of the inverse times them gives lost slice l.
            for (std::size_t l = 0; l < k; ++l) {
                std::uint8_t* out = job.rebuilt.data() + l * chunk + at;
                // MultiplyAdd adds to what is there, so the last round's bytes have to go first.
                std::memset(out, 0, m);
                for (std::size_t j = 0; j < k; ++j)
                    GaloisField16::MultiplyAdd(job.matrix[l * k + j],
                                               job.residues.data() + j * chunk + at, out, m);
            }
        }
    });
}

// The rounds must come in ascending offset without gaps, since the MD5 and CRC-32 run on from one
// to the next. The data goes in with a last slice's padding, because the set's checksums cover the
// padded slice.
void Par2Repair::WriteRound(Rebuilding& job, std::uint64_t offset, std::size_t n) const {
    for (std::size_t l = 0; l < job.k; ++l) {
        const std::uint8_t* data = job.rebuilt.data() + l * job.chunk;
        job.md5s[l]->Add(data, n);
        job.crcs[l] = Crc32(job.crcs[l], data, n);
        job.outputs[job.lost[l].file].Write(job.lost[l].slice * m_sliceSize + offset, data, n);
    }
}

void Par2Repair::CheckRebuilt(Rebuilding& job) const {
    for (std::size_t l = 0; l < job.k; ++l) {
        const Par2FileEntry& entry = m_files[job.lost[l].file];
        if (job.md5s[l]->Finish() != entry.slices[job.lost[l].slice].first ||
            job.crcs[l] != entry.slices[job.lost[l].slice].second)
            throw std::runtime_error(
                "slice " + std::to_string(job.lost[l].slice + 1) + " of " + entry.name +
                " was rebuilt but does not match its checksums: a recovery volume "
                "or another piece is damaged");
    }
    for (std::size_t f = 0; f < m_checks.size(); ++f) {
        if (!job.outputs[f].Present())
            continue;
        // A file of 10 bytes in slices of 4 has slices that end at 12; an output of its own must
        // end at 10 before it is hashed and committed.
        if (platform::File* output = job.outputs[f].Owned();
            output != nullptr && output->GetLength() != m_checks[f].length)
            output->TruncateTo(m_checks[f].length);
        const auto expected = m_expectedSha256.find(m_checks[f].name);
        if (expected == m_expectedSha256.end())
            continue;
        platform::Sha256 sha256;
        // Hashes what was written and not what is in memory, so the good slices copied in are
        // covered as well as the rebuilt ones. The rounds are over, so job.buffer is free for it.
        for (std::uint64_t at = 0; at < m_checks[f].length; at += job.buffer.size()) {
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::uint64_t>(job.buffer.size(), m_checks[f].length - at));
            job.readBack[f].Read(at, job.buffer.data(), n);
            sha256.Add(job.buffer.data(), n);
        }
        if (sha256.HexDigest() != expected->second)
            throw std::runtime_error(m_checks[f].name +
                                     " was rebuilt but does not match its line in the checksum "
                                     "file: the checksum file is not this recovery set's");
    }
}

void Par2Repair::Run(Rebuilding& job) const {
    RangeWorkers workers(m_threads);
    // With no slice lost there is nothing to solve, but the checks still run, for files that only
    // needed writing again. The last round may be shorter: a slice of 2.5 MiB in chunks of 1 MiB
    // takes rounds of 1, 1 and 0.5.
    for (std::uint64_t offset = 0; job.k != 0 && offset < m_sliceSize; offset += job.chunk) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(job.chunk, m_sliceSize - offset));
        SolveRound(job, workers, offset, n);
        WriteRound(job, offset, n);
    }
    CheckRebuilt(job);
}

std::vector<std::string> Par2Repair::Rebuild(const std::string& folder, bool flush) {
    if (m_joinedReader != nullptr)
        throw std::logic_error("a repair of joined pieces rebuilds them in place");
    RefuseTooFew();
    Rebuilding job;
    // The order matters: the equations fix k, from which the buffers are sized, and the outputs
    // are created only once the matrix has proved invertible.
    SetUpEquations(job);
    SizeRounds(job);
    OpenFiles(job, folder);
    Run(job);
    std::size_t w = 0;
    for (std::size_t f = 0; f < m_checks.size(); ++f) {
        platform::File* output = job.outputs[f].Owned();
        if (output == nullptr)
            continue;
        job.inputs[f] = PieceRange(); // a damaged copy may be the one replaced
        job.readBack[f] = PieceRange();
        // Reached only after CheckRebuilt has passed for all the outputs. Files are committed one
        // by one, so a throw here comes after the earlier ones were committed.
        if (!output->Commit(true, flush))
            throw platform::FileError(job.written[w], output->FailureReason());
        // Moves only with files that have an output: if files 1 and 3 of four were rebuilt, they
        // match written[0] and written[1].
        ++w;
    }
    return job.written;
}

void Par2Repair::RebuildInPlace() {
    if (m_joinedReader == nullptr)
        throw std::logic_error("only a repair of joined pieces rebuilds them in place");
    RefuseTooFew();
    Rebuilding job;
    SetUpEquations(job);
    SizeRounds(job);
    // A joined piece is either good as a whole or lost as a whole, so no range is needed both as
    // input and as output.
    job.inputs = m_joined;
    job.outputs = m_places;
    job.readBack.resize(m_checks.size());
    for (std::size_t f = 0; f < m_checks.size(); ++f)
        if (m_places[f].Present())
            job.readBack[f] =
                PieceRange::Within(*m_joinedReader, m_places[f].Offset(), m_checks[f].length);
    Run(job);
}

} // namespace recovery
