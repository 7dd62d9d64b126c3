// Unpacking: the pieces of an archive, in order, into one new file.
#include "engine/ArchiveEngine.h"

#include "platform/Memory.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"

#include <algorithm>

std::string CArchiveEngine::UnpackPiecePath(const std::string& dir, std::uint32_t index) const {
    // The separator is added in every case: a directory that ends in one gives
    // two in a row, which names the same file.
    return platform::JoinPath(dir, m_pieces[index]);
}

EngineResult CArchiveEngine::BeginUnpack(std::string outputPath) {
    m_nMode = EngineMode::Unpack;
    if (m_nPieceCount == 0) {
        return EngineResult::NoPieces;
    }
    auto sep = platform::LastSeparator(m_strOpenedPath);
    // A description named without any directory lies in the current directory;
    // one in the root ("/photos.vsk") gives "" and so "/photos.001".
    std::string archiveDir = sep == std::string::npos ? "." : m_strOpenedPath.substr(0, sep);

    bool overwrites = platform::IsSameFile(outputPath, m_strOpenedPath);
    for (std::uint32_t i = 0; i < m_nPieceCount && !overwrites; ++i) {
        overwrites = platform::IsSameFile(outputPath, UnpackPiecePath(archiveDir, i));
    }
    if (overwrites) {
        return EngineResult::OverwritesArchive;
    }

    if (!m_fileOut.Create(outputPath)) {
        platform::ShowMessageBox("Error creating output file.", "Vesk", platform::MB_OK);
        return EngineResult::CreateFailed;
    }
    m_strArchiveDir = archiveDir;
    m_nPieceIndex = 0;
    m_nStepsPerPiece = static_cast<std::int32_t>(100 / m_nPieceCount);
    return UnpackNextPiece();
}

EngineResult CArchiveEngine::UnpackNextPiece() {
    const std::string& dir = m_strNextPieceDir.empty() ? m_strArchiveDir : m_strNextPieceDir;
    std::string path = UnpackPiecePath(dir, m_nPieceIndex);
    m_strNextPieceDir.clear(); // one attempt only, whatever comes of it

    if (!m_fileIn.Open(path)) {
        return EngineResult::OpenFailed;
    }
    // A piece found in another directory can still be the output itself;
    // appending a file to itself would never end.
    if (platform::IsSameFile(path, m_fileOut.GetPath())) {
        m_fileIn.Close();
        return EngineResult::OverwritesArchive;
    }
    std::size_t chunk = std::min<std::uint64_t>(m_fileIn.GetLength(), m_nBufferLimit);
    auto buffer = platform::TryAllocate(chunk + 1);
    if (!buffer) {
        m_fileIn.Close();
        return EngineResult::NoMemory;
    }
    for (;;) {
        std::size_t n = m_fileIn.Read(buffer.get(), chunk);
        if (n == 0) {
            break;
        }
        m_fileOut.Write(buffer.get(), n);
    }
    m_fileIn.Close();
    ++m_nPieceIndex;
    buffer.reset();
    if (m_nPieceIndex == m_nPieceCount) {
        m_fileOut.Close();
        return EngineResult::Finished;
    }
    return EngineResult::NextPiece;
}
