#include "engine/recovery/Par2Repair.h"

#include "engine/recovery/Crc32.h"
#include "engine/recovery/GaloisField16.h"
#include "engine/recovery/Md5.h"
#include "engine/recovery/Par2Encoder.h"
#include "engine/recovery/RangeWorkers.h"
#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/Path.h"
#include "platform/Sha256.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace recovery {
namespace {

constexpr std::size_t kMaxKeptOpen = 128;

void OpenForReading(platform::File& file, const std::string& path) {
    if (!file.Open(path))
        throw platform::FileError(path, file.FailureReason());
}

// Reads n bytes at offset, zeros where the file has ended.
void ReadPadded(platform::File& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t n) {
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
    std::vector<std::uint16_t> inverse(k * k, 0);
    for (std::size_t i = 0; i < k; ++i)
        inverse[i * k + i] = 1;
    for (std::size_t column = 0; column < k; ++column) {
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
    if (m_sliceSize == 0 || m_sliceSize % 4 != 0)
        throw std::runtime_error("the recovery set gives a slice size of " +
                                 std::to_string(m_sliceSize));
    std::size_t slice = 0;
    m_checks.resize(m_files.size());
    for (std::size_t f = 0; f < m_files.size(); ++f) {
        const Par2FileEntry& entry = m_files[f];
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
        check.goodSlices.assign(entry.slices.size(), false);
        slice += entry.slices.size();
    }
    // The files are checked side by side: hashing is most of the time.
    RangeWorkers workers(m_threads);
    workers.RunEach(m_files.size(), [&](std::size_t f) {
        const Par2FileEntry& entry = m_files[f];
        Par2FileCheck& check = m_checks[f];
        for (const std::string& folder : folders) {
            const std::string path = platform::JoinPath(folder, entry.name);
            platform::File probe;
            if (!probe.Open(path))
                continue;
            probe.Close();
            Par2FileCheck found = check;
            Check(entry, path, found);
            const auto good = [](const Par2FileCheck& c) {
                return std::count(c.goodSlices.begin(), c.goodSlices.end(), true);
            };
            if (check.status == Par2FileStatus::Missing || found.status == Par2FileStatus::Good ||
                good(found) > good(check))
                check = found;
            if (check.status == Par2FileStatus::Good)
                break;
        }
    });
}

void Par2Repair::Check(const Par2FileEntry& entry, const std::string& path,
                       Par2FileCheck& check) const {
    platform::File file;
    OpenForReading(file, path);
    const std::uint64_t length = file.GetLength();
    Md5 whole;
    Md5 sliceMd5;
    std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(m_sliceSize, 1024 * 1024));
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
                const std::uint64_t keep =
                    start + done < entry.length ? entry.length - (start + done) : 0;
                std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(keep),
                          buffer.begin() + static_cast<std::ptrdiff_t>(n), 0);
            }
            const std::uint64_t real =
                std::min<std::uint64_t>(n, start + done < length ? length - (start + done) : 0);
            const std::uint64_t wanted = std::min<std::uint64_t>(
                n, start + done < entry.length ? entry.length - (start + done) : 0);
            whole.Add(buffer.data(), static_cast<std::size_t>(std::min(real, wanted)));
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

bool Par2Repair::NeedsRepair() const {
    return std::any_of(m_checks.begin(), m_checks.end(), [](const Par2FileCheck& check) {
        return check.status != Par2FileStatus::Good;
    });
}

// One rebuild's state: the slices lost and those good, the equations that
// give the lost from the recovery slices, the files read and written, and the
// buffers of a round.
struct Par2Repair::Rebuilding {
    // A slice by its number in the set, with the file it lies in and its place there.
    struct Source {
        std::size_t number;
        std::size_t file;
        std::size_t slice;
    };
    const std::vector<Par2FileCheck>& checks;
    std::vector<Source> lost;
    std::vector<Source> good;
    std::size_t k = 0; // the lost slices, as many as the equations taken
    std::vector<std::uint32_t> exponents;
    std::vector<std::unique_ptr<platform::File>> recoveryFiles;
    std::vector<std::uint64_t> recoveryOffsets;
    std::vector<std::uint16_t> matrix; // k x k, inverted
    std::vector<std::unique_ptr<platform::File>> outputs;
    std::vector<std::unique_ptr<platform::File>> inputs;
    std::vector<std::string> written;
    std::size_t chunk = 0;
    std::vector<std::uint8_t> buffer;
    // Each round's ranges: the recovery slices' residues, the good slices
    // side by side (and whether each has bytes there), the rebuilt ones.
    std::vector<std::uint8_t> residues;
    std::vector<std::uint8_t> goodBuffer;
    std::vector<char> goodPresent;
    std::vector<std::uint8_t> rebuilt;
    std::vector<std::uint16_t> goodFactors;
    std::vector<std::unique_ptr<Md5>> md5s;
    std::vector<std::uint32_t> crcs;

    explicit Rebuilding(const std::vector<Par2FileCheck>& found) : checks(found) {}

    // n bytes of a file found, at: through the handle kept open, or opened for
    // this read when there are too many files to keep them all open.
    void ReadFound(std::size_t f, std::uint64_t at, std::uint8_t* data, std::size_t n) const {
        if (inputs[f]) {
            ReadPadded(*inputs[f], at, data, n);
            return;
        }
        platform::File file;
        OpenForReading(file, checks[f].path);
        ReadPadded(file, at, data, n);
    }
};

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
    for (std::size_t f = 0; f < m_checks.size(); ++f)
        for (std::size_t s = 0; s < m_checks[f].goodSlices.size(); ++s)
            (m_checks[f].goodSlices[s] ? job.good : job.lost)
                .push_back({m_checks[f].firstSlice + s, f, s});
    // The first k recovery slices give as many equations.
    const std::size_t k = job.k = job.lost.size();
    for (const auto& [exponent, where] : m_recovery) {
        if (job.exponents.size() == k)
            break;
        job.exponents.push_back(exponent);
        job.recoveryFiles.push_back(std::make_unique<platform::File>());
        OpenForReading(*job.recoveryFiles.back(), where.path);
        job.recoveryOffsets.push_back(where.dataOffset);
    }
    job.matrix.resize(k * k);
    for (std::size_t j = 0; j < k; ++j)
        for (std::size_t l = 0; l < k; ++l)
            job.matrix[j * k + l] = GaloisField16::Power(
                Par2Encoder::InputConstant(job.lost[l].number), job.exponents[j]);
    if (!Invert(job.matrix, k))
        throw std::runtime_error(
            "the recovery slices found cannot rebuild these lost slices together");
    job.goodFactors.resize(k * job.good.size());
    for (std::size_t j = 0; j < k; ++j)
        for (std::size_t g = 0; g < job.good.size(); ++g)
            job.goodFactors[j * job.good.size() + g] = GaloisField16::Power(
                Par2Encoder::InputConstant(job.good[g].number), job.exponents[j]);
}

void Par2Repair::OpenFiles(Rebuilding& job, const std::string& folder) const {
    const std::size_t k = job.k;
    // Every slice's range is held at once, within the memory limit.
    const std::size_t fitting = static_cast<std::size_t>(
        std::max<std::uint64_t>(64, m_memoryLimit / (job.good.size() + 2 * k + 1) / 64 * 64));
    job.chunk = static_cast<std::size_t>(std::min<std::uint64_t>(
        std::max<std::size_t>(64, std::min(fitting, m_chunkSize) / 64 * 64), m_sliceSize));
    job.buffer.resize(job.chunk);
    job.residues.resize(k * job.chunk);
    job.goodBuffer.resize(k == 0 ? 0 : job.good.size() * job.chunk);
    job.goodPresent.assign(job.good.size(), 0);
    job.rebuilt.resize(k * job.chunk);
    job.crcs.assign(k, 0u);
    for (std::size_t l = 0; l < k; ++l)
        job.md5s.push_back(std::make_unique<Md5>());
    job.outputs.resize(m_checks.size());
    job.inputs.resize(m_checks.size());
    // The files found stay open while there are few of them; of thousands,
    // each is opened for each read, so that the handles do not run out.
    const bool keepOpen = m_checks.size() <= kMaxKeptOpen;
    for (std::size_t f = 0; f < m_checks.size(); ++f) {
        const Par2FileCheck& check = m_checks[f];
        if (!check.path.empty() && keepOpen) {
            job.inputs[f] = std::make_unique<platform::File>();
            OpenForReading(*job.inputs[f], check.path);
        }
        if (check.status != Par2FileStatus::Good)
            CreateOutput(job, f, platform::JoinPath(folder, check.name));
    }
}

void Par2Repair::CreateOutput(Rebuilding& job, std::size_t f, const std::string& path) const {
    const Par2FileCheck& check = m_checks[f];
    job.outputs[f] = std::make_unique<platform::File>();
    platform::File& output = *job.outputs[f];
    if (!output.Create(path))
        throw platform::FileError(path, output.FailureReason());
    job.written.push_back(path);
    // Its good slices are copied in first.
    for (std::size_t s = 0; s < check.goodSlices.size(); ++s) {
        if (!check.goodSlices[s])
            continue;
        const std::uint64_t start = s * m_sliceSize;
        const std::uint64_t end = std::min<std::uint64_t>(start + m_sliceSize, check.length);
        output.SeekTo(start);
        for (std::uint64_t at = start; at < end; at += job.chunk) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(job.chunk, end - at));
            job.ReadFound(f, at, job.buffer.data(), n);
            output.Write(job.buffer.data(), n);
        }
    }
}

void Par2Repair::ReadRound(Rebuilding& job, std::uint64_t offset, std::size_t n) const {
    for (std::size_t j = 0; j < job.k; ++j)
        ReadPadded(*job.recoveryFiles[j], job.recoveryOffsets[j] + offset,
                   job.residues.data() + j * job.chunk, n);
    for (std::size_t g = 0; g < job.good.size(); ++g) {
        const Rebuilding::Source& source = job.good[g];
        std::uint8_t* data = job.goodBuffer.data() + g * job.chunk;
        const std::uint64_t at = source.slice * m_sliceSize + offset;
        const std::uint64_t length = m_checks[source.file].length;
        job.goodPresent[g] = at < length;
        if (!job.goodPresent[g])
            continue;
        job.ReadFound(source.file, at, data, n);
        // Bytes past the file's end count as zeros, whatever a longer copy holds.
        if (length - at < n)
            std::fill(data + (length - at), data + n, 0);
    }
}

void Par2Repair::SolveRound(Rebuilding& job, RangeWorkers& workers, std::size_t n) const {
    const std::size_t k = job.k;
    const std::size_t chunk = job.chunk;
    // The residue of every recovery slice once the good slices are taken out…
    workers.Run(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t g = 0; g < job.good.size(); ++g)
            if (job.goodPresent[g])
                for (std::size_t j = 0; j < k; ++j)
                    GaloisField16::MultiplyAdd(job.goodFactors[j * job.good.size() + g],
                                               job.goodBuffer.data() + g * chunk + begin,
                                               job.residues.data() + j * chunk + begin,
                                               end - begin);
    });
    // …then the lost slices from the inverted matrix.
    workers.Run(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t l = 0; l < k; ++l) {
            std::memset(job.rebuilt.data() + l * chunk + begin, 0, end - begin);
            for (std::size_t j = 0; j < k; ++j)
                GaloisField16::MultiplyAdd(job.matrix[l * k + j],
                                           job.residues.data() + j * chunk + begin,
                                           job.rebuilt.data() + l * chunk + begin, end - begin);
        }
    });
}

void Par2Repair::WriteRound(Rebuilding& job, std::uint64_t offset, std::size_t n) const {
    for (std::size_t l = 0; l < job.k; ++l) {
        const std::uint8_t* data = job.rebuilt.data() + l * job.chunk;
        job.md5s[l]->Add(data, n);
        job.crcs[l] = Crc32(job.crcs[l], data, n);
        const std::uint64_t at = job.lost[l].slice * m_sliceSize + offset;
        const std::uint64_t length = m_checks[job.lost[l].file].length;
        if (at < length) {
            platform::File& output = *job.outputs[job.lost[l].file];
            output.SeekTo(at);
            output.Write(data, static_cast<std::size_t>(std::min<std::uint64_t>(n, length - at)));
        }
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
        if (!job.outputs[f])
            continue;
        platform::File& output = *job.outputs[f];
        if (output.GetLength() != m_checks[f].length)
            output.TruncateTo(m_checks[f].length);
        const auto expected = m_expectedSha256.find(m_checks[f].name);
        if (expected == m_expectedSha256.end())
            continue;
        platform::File back;
        if (!back.OpenWritten(output))
            throw platform::FileError(output.GetPath(), back.FailureReason());
        platform::Sha256 sha256;
        for (std::size_t n; (n = back.Read(job.buffer.data(), job.buffer.size())) != 0;)
            sha256.Add(job.buffer.data(), n);
        if (sha256.HexDigest() != expected->second)
            throw std::runtime_error(m_checks[f].name +
                                     " was rebuilt but does not match its line in the checksum "
                                     "file: the checksum file is not this recovery set's");
    }
}

std::vector<std::string> Par2Repair::Rebuild(const std::string& folder, bool flush) {
    RefuseTooFew();
    Rebuilding job(m_checks);
    SetUpEquations(job);
    OpenFiles(job, folder);
    RangeWorkers workers(m_threads);
    for (std::uint64_t offset = 0; job.k != 0 && offset < m_sliceSize; offset += job.chunk) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(job.chunk, m_sliceSize - offset));
        ReadRound(job, offset, n);
        SolveRound(job, workers, n);
        WriteRound(job, offset, n);
    }
    CheckRebuilt(job);
    std::size_t w = 0;
    for (std::size_t f = 0; f < m_checks.size(); ++f) {
        if (!job.outputs[f])
            continue;
        job.inputs[f].reset(); // a damaged copy may be the one replaced
        if (!job.outputs[f]->Commit(true, flush))
            throw platform::FileError(job.written[w], job.outputs[f]->FailureReason());
        ++w;
    }
    return job.written;
}

} // namespace recovery
