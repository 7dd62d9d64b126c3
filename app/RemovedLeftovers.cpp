/*
 * Tells the user in one information box which temporaries the engine's run removed, and shows
 * nothing when there were none.
 */
#include "app/RemovedLeftovers.h"

#include "engine/ArchiveEngine.h"
#include "framework/AfxMessageBox.h"

#include <string>

void TellRemovedLeftovers(const CArchiveEngine& engine) {
    const CArchiveEngine::NameList& removed = engine.m_removedLeftovers;
    if (removed.empty()) {
        return;
    }
    std::string names;
    for (const std::string& path : removed) {
        // Every path brings its own line break, so the first one too starts below the heading.
        names += "\n    " + path;
    }
    AfxMessageBox(
        (removed.size() == 1 ? std::string("A temporary file") : std::string("Temporary files")) +
            " left behind by an earlier run that was cut off (killed, or a power "
            "failure) " +
            (removed.size() == 1 ? "was" : "were") + " removed:" + names,
        MB_OK | MB_ICONINFORMATION);
}
