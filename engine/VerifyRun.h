#pragma once

#include "engine/ChecksumVerdict.h"
#include "engine/PieceHashPool.h"
#include "engine/VerifyReports.h"
#include "platform/Memory.h"
#include "platform/Sha256.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CArchiveEngine;

namespace engine {

// One verify run: every piece of the archive the engine read last, read
// through and judged as an unpack run would judge it (its length, then its
// checksum), without joining. Each piece is looked for beside the
// description, then in the plan's folders; the first good copy is the
// piece's, and the lengths of pieces 1 and 2 that the others are held to are
// those of their good copies, or of the first copies that fit.
class VerifyRun {
public:
    struct Plan {
        std::vector<std::string> fromDirs;
        bool wholeFile = false; // check the joined pieces against the whole file's line
        std::size_t bufferLimit = 0;
    };
    // What the whole file's line said of the good pieces joined.
    enum class Whole { NotChecked, Matches, Differs };

    VerifyRun(CArchiveEngine& engine, VerifyReports& reports, Plan plan);

    // Ok, or why no piece can be verified: NoPieces, ChecksumFileUnusable
    // (Checksums() says why) or NoMemory.
    EngineResult Begin();
    // Checks every piece, one Checked report each; the findings' troubles in
    // the pieces' order.
    std::vector<PieceTrouble> Run();

    const ChecksumVerdict& Checksums() const { return m_checksums; }
    // A usable checksum file proves the pieces; without one only the lengths are checked.
    bool Verifying() const { return m_verifying; }
    // Beside the description (its folder, "" for the root), then each further folder.
    const std::vector<std::string>& Places() const { return m_places; }
    // After Run with every piece good.
    Whole WholeFile() const;

private:
    PieceFinding CheckPiece(std::uint32_t index);
    // Pieces 1 and 2 (index 0 and 1): the length the pieces after them are held to.
    void HoldTo(std::uint32_t index, std::optional<std::uint64_t> length);
    // Judges one copy that opened; true when it is good.
    bool CheckCopy(std::uint32_t index, std::size_t at, const std::string& path,
                   platform::File& file, PieceFinding& finding,
                   std::optional<std::uint64_t>& fitting);
    // Reads a copy through, adding its bytes to the hashes when checksums are
    // checked; None when it was read whole, else the trouble (in copy).
    PieceTrouble ReadCopy(platform::File& file, std::uint32_t index, std::uint64_t length,
                          platform::Sha256& piece, platform::Sha256& whole, CopyTrouble& copy);
    // The digest the pool took ahead of the copy beside the description (of
    // this length); the trouble in copy when it could not.
    std::string DigestAhead(std::uint32_t index, std::uint64_t length, platform::File& file,
                            CopyTrouble& copy);
    // Without the whole-file check, the copies beside the description are
    // hashed on a pool, several at once, a few pieces ahead of the one judged.
    void HashAhead(std::uint32_t index);

    CArchiveEngine& m_engine;
    VerifyReports& m_reports;
    Plan m_plan;
    ChecksumVerdict m_checksums;
    bool m_verifying = false;
    std::vector<std::string> m_places;
    platform::Buffer m_buffer;
    std::size_t m_chunk = 0;
    std::optional<std::uint64_t> m_first;
    std::optional<std::uint64_t> m_second;
    platform::Sha256 m_whole; // of the good copies so far, in order, with the whole-file check
    struct Ahead {
        std::shared_ptr<PieceHashPool::Piece> piece;
        std::uint64_t length = 0;
    };
    std::unique_ptr<PieceHashPool> m_pool;
    std::vector<Ahead> m_ahead;
    std::uint32_t m_aheadNext = 0;
    bool m_wholeKnown = true; // every piece so far had a good copy
    std::uint64_t m_bytesRead = 0;
};

} // namespace engine
