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

std::vector<std::string> Par2Repair::Rebuild(const std::string& folder, bool flush) {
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

    // Slice numbers: lost ones and good ones, each with where it lies.
    struct Source {
        std::size_t number;
        std::size_t file;
        std::size_t slice;
    };
    std::vector<Source> lost;
    std::vector<Source> good;
    for (std::size_t f = 0; f < m_checks.size(); ++f)
        for (std::size_t k = 0; k < m_checks[f].goodSlices.size(); ++k)
            (m_checks[f].goodSlices[k] ? good : lost).push_back({m_checks[f].firstSlice + k, f, k});

    RangeWorkers workers(m_threads);

    // The first lostCount recovery slices give as many equations.
    const std::size_t k = lostCount;
    std::vector<std::uint32_t> exponents;
    std::vector<std::unique_ptr<platform::File>> recoveryFiles;
    std::vector<std::uint64_t> recoveryOffsets;
    for (const auto& [exponent, where] : m_recovery) {
        if (exponents.size() == k)
            break;
        exponents.push_back(exponent);
        recoveryFiles.push_back(std::make_unique<platform::File>());
        OpenForReading(*recoveryFiles.back(), where.path);
        recoveryOffsets.push_back(where.dataOffset);
    }
    std::vector<std::uint16_t> matrix(k * k);
    for (std::size_t j = 0; j < k; ++j)
        for (std::size_t l = 0; l < k; ++l)
            matrix[j * k + l] =
                GaloisField16::Power(Par2Encoder::InputConstant(lost[l].number), exponents[j]);
    if (!Invert(matrix, k))
        throw std::runtime_error(
            "the recovery slices found cannot rebuild these lost slices together");

    // The output files, their good slices copied in first.
    std::vector<std::unique_ptr<platform::File>> outputs(m_checks.size());
    std::vector<std::unique_ptr<platform::File>> inputs(m_checks.size());
    std::vector<std::string> written;
    // Every slice's range is held at once, within the memory limit.
    const std::size_t fitting = static_cast<std::size_t>(
        std::max<std::uint64_t>(64, m_memoryLimit / (good.size() + 2 * k + 1) / 64 * 64));
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(
        std::max<std::size_t>(64, std::min(fitting, m_chunkSize) / 64 * 64), m_sliceSize));
    std::vector<std::uint8_t> buffer(chunk);
    // The files found stay open while there are few of them; of thousands,
    // each is opened for each read, so that the handles do not run out.
    const bool keepOpen = m_checks.size() <= kMaxKeptOpen;
    const auto readFound = [&](std::size_t f, std::uint64_t at, std::uint8_t* data, std::size_t n) {
        if (inputs[f]) {
            ReadPadded(*inputs[f], at, data, n);
            return;
        }
        platform::File file;
        OpenForReading(file, m_checks[f].path);
        ReadPadded(file, at, data, n);
    };
    for (std::size_t f = 0; f < m_checks.size(); ++f) {
        const Par2FileCheck& check = m_checks[f];
        if (!check.path.empty() && keepOpen) {
            inputs[f] = std::make_unique<platform::File>();
            OpenForReading(*inputs[f], check.path);
        }
        if (check.status == Par2FileStatus::Good)
            continue;
        const std::string path = platform::JoinPath(folder, check.name);
        outputs[f] = std::make_unique<platform::File>();
        if (!outputs[f]->Create(path))
            throw platform::FileError(path, outputs[f]->FailureReason());
        written.push_back(path);
        for (std::size_t s = 0; s < check.goodSlices.size(); ++s) {
            if (!check.goodSlices[s])
                continue;
            const std::uint64_t start = s * m_sliceSize;
            const std::uint64_t end = std::min<std::uint64_t>(start + m_sliceSize, check.length);
            outputs[f]->SeekTo(start);
            for (std::uint64_t at = start; at < end; at += chunk) {
                const std::size_t n =
                    static_cast<std::size_t>(std::min<std::uint64_t>(chunk, end - at));
                readFound(f, at, buffer.data(), n);
                outputs[f]->Write(buffer.data(), n);
            }
        }
    }

    // Each round: the residue of every recovery slice once the good slices
    // are taken out, then the lost slices from the inverted matrix.
    std::vector<std::uint8_t> residues(k * chunk);
    std::vector<std::uint8_t> goodBuffer(k == 0 ? 0 : good.size() * chunk);
    std::vector<char> goodPresent(good.size(), 0);
    std::vector<std::uint8_t> rebuilt(k * chunk);
    std::vector<std::unique_ptr<Md5>> md5s;
    std::vector<std::uint32_t> crcs(k, 0u);
    for (std::size_t l = 0; l < k; ++l)
        md5s.push_back(std::make_unique<Md5>());
    std::vector<std::uint16_t> goodFactors(k * good.size());
    for (std::size_t j = 0; j < k; ++j)
        for (std::size_t g = 0; g < good.size(); ++g)
            goodFactors[j * good.size() + g] =
                GaloisField16::Power(Par2Encoder::InputConstant(good[g].number), exponents[j]);
    for (std::uint64_t offset = 0; k != 0 && offset < m_sliceSize; offset += chunk) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk, m_sliceSize - offset));
        for (std::size_t j = 0; j < k; ++j)
            ReadPadded(*recoveryFiles[j], recoveryOffsets[j] + offset, residues.data() + j * chunk,
                       n);
        // The good slices' ranges side by side, then one pass of the threads
        // over all of them.
        for (std::size_t g = 0; g < good.size(); ++g) {
            const Source& source = good[g];
            std::uint8_t* data = goodBuffer.data() + g * chunk;
            const std::uint64_t at = source.slice * m_sliceSize + offset;
            const std::uint64_t length = m_checks[source.file].length;
            goodPresent[g] = at < length;
            if (!goodPresent[g])
                continue;
            readFound(source.file, at, data, n);
            // Bytes past the file's end count as zeros, whatever a longer copy holds.
            if (length - at < n)
                std::fill(data + (length - at), data + n, 0);
        }
        workers.Run(n, [&](std::size_t begin, std::size_t end) {
            for (std::size_t g = 0; g < good.size(); ++g)
                if (goodPresent[g])
                    for (std::size_t j = 0; j < k; ++j)
                        GaloisField16::MultiplyAdd(
                            goodFactors[j * good.size() + g], goodBuffer.data() + g * chunk + begin,
                            residues.data() + j * chunk + begin, end - begin);
        });
        workers.Run(n, [&](std::size_t begin, std::size_t end) {
            for (std::size_t l = 0; l < k; ++l) {
                std::memset(rebuilt.data() + l * chunk + begin, 0, end - begin);
                for (std::size_t j = 0; j < k; ++j)
                    GaloisField16::MultiplyAdd(matrix[l * k + j],
                                               residues.data() + j * chunk + begin,
                                               rebuilt.data() + l * chunk + begin, end - begin);
            }
        });
        for (std::size_t l = 0; l < k; ++l) {
            const std::uint8_t* data = rebuilt.data() + l * chunk;
            md5s[l]->Add(data, n);
            crcs[l] = Crc32(crcs[l], data, n);
            const std::uint64_t at = lost[l].slice * m_sliceSize + offset;
            const std::uint64_t length = m_checks[lost[l].file].length;
            if (at < length) {
                platform::File& output = *outputs[lost[l].file];
                output.SeekTo(at);
                output.Write(data,
                             static_cast<std::size_t>(std::min<std::uint64_t>(n, length - at)));
            }
        }
    }
    for (std::size_t l = 0; l < k; ++l) {
        const Par2FileEntry& entry = m_files[lost[l].file];
        if (md5s[l]->Finish() != entry.slices[lost[l].slice].first ||
            crcs[l] != entry.slices[lost[l].slice].second)
            throw std::runtime_error(
                "slice " + std::to_string(lost[l].slice + 1) + " of " + entry.name +
                " was rebuilt but does not match its checksums: a recovery volume "
                "or another piece is damaged");
    }
    for (std::size_t f = 0; f < m_checks.size(); ++f) {
        if (!outputs[f])
            continue;
        if (outputs[f]->GetLength() != m_checks[f].length)
            outputs[f]->TruncateTo(m_checks[f].length);
        const auto expected = m_expectedSha256.find(m_checks[f].name);
        if (expected == m_expectedSha256.end())
            continue;
        platform::File back;
        if (!back.OpenWritten(*outputs[f]))
            throw platform::FileError(outputs[f]->GetPath(), back.FailureReason());
        platform::Sha256 sha256;
        for (std::size_t n; (n = back.Read(buffer.data(), buffer.size())) != 0;)
            sha256.Add(buffer.data(), n);
        if (sha256.HexDigest() != expected->second)
            throw std::runtime_error(m_checks[f].name +
                                     " was rebuilt but does not match its line in the checksum "
                                     "file: the checksum file is not this recovery set's");
    }
    std::size_t w = 0;
    for (std::size_t f = 0; f < m_checks.size(); ++f) {
        if (!outputs[f])
            continue;
        inputs[f].reset(); // a damaged copy may be the one replaced
        if (!outputs[f]->Commit(true, flush))
            throw platform::FileError(written[w], outputs[f]->FailureReason());
        ++w;
    }
    return written;
}

} // namespace recovery
