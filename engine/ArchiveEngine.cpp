/*
 * Closes the source on request and creates the two hashing helpers when first asked for them.
 */
#include "engine/ArchiveEngine.h"

#include "engine/HashingCopy.h"

CArchiveEngine::CArchiveEngine() = default;

// The file objects close whatever they still hold when they are destroyed.
CArchiveEngine::~CArchiveEngine() = default;

void CArchiveEngine::CloseSource() {
    m_fileIn.Close();
}

engine::HashingCopy& CArchiveEngine::HashingThreads() {
    if (!m_hashingCopy) {
        m_hashingCopy = std::make_unique<engine::HashingCopy>();
    }
    return *m_hashingCopy;
}

engine::PieceHashPool& CArchiveEngine::HashPool() {
    // A pool that has no threads is replaced, which destroys it: hold no earlier reference across
    // this call.
    if (!m_hashPool || m_hashPool->Threads() == 0) {
        m_hashPool =
            std::make_unique<engine::PieceHashPool>(engine::PieceHashPool::ThreadsBesideAWriter());
    }
    return *m_hashPool;
}
