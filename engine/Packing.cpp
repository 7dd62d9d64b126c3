// Packing: one source file into piece files of at most m_nPieceSize bytes.
#include "engine/ArchiveEngine.h"

#include "engine/PieceNames.h"
#include "platform/Memory.h"
#include "platform/Path.h"

#include <algorithm>

namespace {

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) {
    return a / b + (a % b != 0 ? 1 : 0);
}

} // namespace

std::uint64_t CArchiveEngine::CurrentPieceCapacity() const {
    if (m_nPieceCount == 0 && m_bIncludeDescription) {
        return m_nPieceSize - m_nDescriptionReserve; // BeginPack made sure this is above 0
    }
    return m_nPieceSize;
}

// Pieces are named by the same rule the reader uses, so every archive written
// can be read back: photos.vsk and photos both give photos.001, photos.002, ...
std::string CArchiveEngine::PackPieceName(std::uint32_t k) const {
    return engine::PieceBase(m_strDescriptionName) + engine::FormatPieceNumber(k);
}

std::string CArchiveEngine::PackPiecePath(std::uint32_t k) const {
    auto sep = platform::LastSeparator(m_strDescriptionPath);
    std::string dir = sep == std::string::npos ? "" : m_strDescriptionPath.substr(0, sep + 1);
    return dir + PackPieceName(k);
}

EngineResult CArchiveEngine::BeginPack(std::string sourcePath, std::string sourceName,
                                       std::string descriptionPath, std::string descriptionName,
                                       std::uint32_t pieceSize) {
    m_nMode = EngineMode::Pack;
    m_strSourcePath = std::move(sourcePath);
    m_strSourceName = std::move(sourceName);
    m_strDescriptionPath = std::move(descriptionPath);
    m_strDescriptionName = std::move(descriptionName);
    m_nPieceCount = 0;
    m_pieces.clear();
    m_strOpenedPath = m_strSourcePath;
    m_nPieceSize = pieceSize;

    if (!m_fileIn.Open(m_strSourcePath)) {
        return EngineResult::OpenFailed;
    }
    m_nSourceLength = m_fileIn.GetLength();
    if (m_nSourceLength == 0) {
        m_fileIn.Close();
        return EngineResult::EmptySource;
    }
    std::uint64_t pieces = CeilDiv(m_nSourceLength, m_nPieceSize);
    m_nStepsPerPiece = pieces > 100 ? 0 : static_cast<std::int32_t>(100 / pieces);
    m_strStoredName = m_strSourceName;

    if (m_nFormat == DescriptionFormat::Text) {
        EstimateTextReserve();
    } else {
        m_nDescriptionReserve = static_cast<std::uint32_t>(m_strStoredName.size()) + 11;
    }
    std::uint64_t rounded = CeilDiv(m_nDescriptionReserve, m_nClusterSize) * m_nClusterSize;
    m_nDescriptionReserve =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(rounded, UINT32_MAX));

    if (m_bIncludeDescription) {
        if (m_nPieceSize <= m_nDescriptionReserve) {
            m_fileIn.Close();
            return EngineResult::PieceTooSmall;
        }
        std::uint64_t first = m_nPieceSize - m_nDescriptionReserve;
        pieces = m_nSourceLength <= first ? 1 : 1 + CeilDiv(m_nSourceLength - first, m_nPieceSize);
    }
    if (pieces > kMaxPieces) {
        m_fileIn.Close();
        return EngineResult::TooManyPieces;
    }
    EngineResult refusal = platform::IsSameFile(m_strDescriptionPath, m_strSourcePath)
                               ? EngineResult::OverwritesSource
                               : EngineResult::Ok;
    for (std::uint32_t k = 1; k <= pieces && refusal == EngineResult::Ok; ++k) {
        std::string piece = PackPiecePath(k);
        if (platform::IsSameFile(piece, m_strSourcePath)) {
            refusal = EngineResult::OverwritesSource;
        } else if (piece == m_strDescriptionPath ||
                   platform::IsSameFile(piece, m_strDescriptionPath)) {
            refusal = EngineResult::DescriptionIsPiece; // writing it would destroy that piece
        }
    }
    if (refusal != EngineResult::Ok) {
        m_fileIn.Close();
        return refusal;
    }

    m_nPieceCount = 0;
    m_nBytesRead = 0;
    return EngineResult::Ok;
}

EngineResult CArchiveEngine::PackNextPiece() {
    std::uint64_t capacity = CurrentPieceCapacity();
    std::size_t chunk = std::min<std::uint64_t>(capacity, m_nBufferLimit);
    auto buffer = platform::TryAllocate(std::min(m_nPieceSize, m_nBufferLimit) + std::size_t{1});
    if (!buffer) {
        return EngineResult::NoMemory;
    }
    std::uint32_t number = m_nPieceCount + 1;
    std::uint64_t written = 0;
    for (;;) {
        if (written + chunk > capacity) {
            chunk = static_cast<std::size_t>(capacity - written);
        }
        std::size_t n = m_fileIn.Read(buffer.get(), chunk);
        m_nBytesRead += n;
        if (n == 0) {
            m_fileOut.Close();
            return EngineResult::UnexpectedEnd;
        }
        if (written == 0 && !m_fileOut.Create(PackPiecePath(number))) {
            return EngineResult::CreateFailed;
        }
        m_fileOut.Write(buffer.get(), n);
        written += n;
        if (written >= capacity || written >= m_nSourceLength || m_nBytesRead == m_nSourceLength) {
            break;
        }
    }
    m_fileOut.Close();
    m_pieces.push_back(PackPieceName(number));
    ++m_nPieceCount;
    buffer.reset();
    if (m_nBytesRead == m_nSourceLength) {
        m_fileIn.Close();
        return EngineResult::Finished;
    }
    return EngineResult::NextPiece;
}
