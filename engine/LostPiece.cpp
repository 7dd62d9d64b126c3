// A piece given up as lost while unpacking: its place in the output is kept
// for the piece rebuilt from the archive's recovery data.
#include "engine/ArchiveEngine.h"

#include <algorithm>
#include <vector>

EngineResult CArchiveEngine::SkipLostPiece(std::uint64_t length) {
    m_bHoldOutput = 1;
    m_fileIn.Close();
    const std::vector<char> zeros(
        static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 20)));
    for (std::uint64_t left = length; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
        m_fileOut.Write(zeros.data(), n);
        left -= n;
    }
    m_nBytesJoined += length;
    m_pieceLengths.push_back(length);
    m_allPiecesBeside = false;
    m_strFailureReason.clear();
    m_pieceTrouble = engine::PieceTrouble::None;
    ++m_nPieceIndex;
    return m_nPieceIndex < m_nPieceCount ? EngineResult::NextPiece : EngineResult::Finished;
}
