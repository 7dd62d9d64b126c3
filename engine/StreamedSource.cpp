// Packing a source whose length shows only at its end: standard input, or a
// pipe named by its path. Its pieces are full but for the last, the count is
// known after it, and no room is kept on disk 1 for the description.
#include "engine/ArchiveEngine.h"

#include "engine/PieceNames.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The files named as pieces of base in folder, with their numbers.
std::vector<std::pair<std::string, unsigned long long>> PiecesNamedIn(const std::string& folder,
                                                                      const std::string& base) {
    std::vector<std::pair<std::string, unsigned long long>> pieces;
    for (const std::string& name : platform::NamesInFolder(folder)) {
        if (name.size() < base.size() + 3 || name.compare(0, base.size(), base) != 0 ||
            name.find_first_not_of("0123456789", base.size()) != std::string::npos) {
            continue;
        }
        const std::string digits = name.substr(base.size());
        pieces.emplace_back(name, digits.size() > 18
                                      ? std::numeric_limits<unsigned long long>::max()
                                      : std::stoull(digits));
    }
    return pieces;
}

} // namespace

bool CArchiveEngine::OpenPackSource() {
    m_bSourceStreamed = 0;
    switch (m_nSource) {
    case engine::PackSource::StandardInput:
        m_bSourceStreamed = 1;
        return m_fileIn.AttachStandardInput();
    case engine::PackSource::FileOrPipe: {
        // What is neither a file nor a folder is opened once, as a pipe: an
        // open given up at once would let a writer waiting for a reader go on
        // and find none.
        const auto target = platform::IdentityOfTarget(m_strSourcePath);
        if (!target || target->regular || platform::IsFolder(m_strSourcePath)) {
            break;
        }
        if (!m_fileIn.OpenPipe(m_strSourcePath)) { // waits for a FIFO's writer
            return false;
        }
        m_bSourceStreamed = 1;
        return true;
    }
    case engine::PackSource::File:
        break;
    }
    return m_fileIn.Open(m_strSourcePath);
}

std::uint32_t CArchiveEngine::StreamedNamesToCheck() const {
    // Any file with a piece name may be in the way: the count is not known yet.
    unsigned long long highest = 1;
    for (const auto& [name, number] : PiecesNamedIn(platform::FolderOf(PackPiecePath(1)),
                                                    engine::PieceBase(m_strDescriptionName))) {
        highest = std::max(highest, std::min<unsigned long long>(number, kMaxPieces));
    }
    return static_cast<std::uint32_t>(highest);
}

void CArchiveEngine::NoteEndOfStream() {
    // A piece that came out full may be the last: a byte read ahead says.
    if (m_nBytesRead != m_nSourceLength && m_fileIn.AtEnd()) {
        m_nSourceLength = m_nBytesRead;
    }
    if (m_nBytesRead != m_nSourceLength) {
        return;
    }
    // The count is known now (with the piece being committed): the
    // description and the checksum file hold it, and files with piece names
    // beyond it are no part of this archive.
    m_nPlannedPieces = m_nPieceCount + 1;
    m_strayPieces.clear();
    for (const auto& [name, number] : PiecesNamedIn(platform::FolderOf(PackPiecePath(1)),
                                                    engine::PieceBase(m_strDescriptionName))) {
        if (number > m_nPlannedPieces) {
            m_strayPieces.push_back(name);
        }
    }
    std::sort(m_strayPieces.begin(), m_strayPieces.end());
}
