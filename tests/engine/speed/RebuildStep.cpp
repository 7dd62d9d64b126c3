// Times the rebuild step of an unpack run alone: the archive's pieces joined
// into OUTPUT with LOST's place kept as zeros (not timed), then LOST rebuilt
// there from the recovery set beside the pieces and the pieces joined, read
// back from OUTPUT, and checked against the set's MD5 and the checksum
// file's SHA-256 (timed). Prints the seconds of that step. Not a test: the
// bench runs it (rebuild_step FOLDER DESCRIPTION_NAME LOST OUTPUT PIECE...).
#include "engine/recovery/ArchiveRecovery.h"
#include "engine/recovery/Par2Repair.h"
#include "engine/recovery/Par2SetReader.h"
#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/Path.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: rebuild_step FOLDER DESCRIPTION_NAME LOST OUTPUT PIECE...\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string description = argv[2];
    const std::string lost = argv[3];
    const std::string output = argv[4];
    try {
        recovery::Par2SetReader set;
        for (const std::string& file : recovery::ArchiveRecovery::FindSetFiles(
                 recovery::ArchiveRecovery::SetName(description), {folder}))
            set.ReadFile(file);
        std::map<std::string, std::string> digests;
        std::ifstream sums(platform::JoinPath(folder, description + ".sha256"));
        for (std::string line; std::getline(sums, line);) {
            std::istringstream words(line);
            std::string digest, name;
            words >> digest >> name;
            digests[name.empty() || name[0] != '*' ? name : name.substr(1)] = digest;
        }

        platform::File out;
        if (!out.Create(output))
            throw platform::FileError(output, out.FailureReason());
        std::vector<recovery::Par2JoinedPiece> pieces;
        std::vector<char> buffer(1 << 20);
        std::uint64_t offset = 0;
        for (int a = 5; a < argc; ++a) {
            const std::string name = argv[a];
            platform::File piece;
            const std::string path = platform::JoinPath(folder, name);
            if (!piece.Open(path))
                throw platform::FileError(path, piece.FailureReason());
            const bool isLost = name == lost;
            pieces.push_back({name, offset, isLost});
            for (std::uint64_t left = piece.GetLength(); left > 0;) {
                const std::size_t n = piece.Read(buffer.data(), buffer.size());
                if (isLost)
                    std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n), 0);
                out.Write(buffer.data(), n);
                left -= n;
                offset += n;
            }
        }
        platform::File reader;
        if (!reader.OpenWritten(out))
            throw platform::FileError(output, reader.FailureReason());

        const auto start = std::chrono::steady_clock::now();
        recovery::Par2Repair repair(set, reader, out, pieces, recovery::ArchiveRecovery::Threads());
        // vesk-cli's default memory, as unpack --rebuild gives it.
        repair.SetMemoryLimit(2u << 20);
        repair.SetExpectedSha256(digests);
        repair.RebuildInPlace();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        reader.Close();
        if (!out.Commit(true, false))
            throw platform::FileError(output, out.FailureReason());
        std::printf("%.6f\n", seconds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "rebuild_step: %s\n", error.what());
        return 1;
    }
    return 0;
}
