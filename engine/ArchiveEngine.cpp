#include "engine/ArchiveEngine.h"

CArchiveEngine::CArchiveEngine() = default;

// The file objects close whatever they still hold when they are destroyed.
CArchiveEngine::~CArchiveEngine() = default;

void CArchiveEngine::CloseSource() {
    m_fileIn.Close();
}
