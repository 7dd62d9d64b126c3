#include "app/CopyProgress.h"

#include "app/ProgressDisplay.h"
#include "engine/ArchiveEngine.h"

CCopyProgress::CCopyProgress(IProgressDisplay* display, CArchiveEngine& engine)
    : m_display(display) {
    // Nothing of the run before shows until this run's begins.
    engine.m_copyCounter.Restart(0, 0);
    if (m_display != nullptr) {
        m_display->FollowCopy(&engine.m_copyCounter);
    }
}

CCopyProgress::~CCopyProgress() {
    if (m_display != nullptr) {
        m_display->FollowCopy(nullptr);
    }
}
