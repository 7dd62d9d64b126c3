/*
 * Gathers the names an archive is going to occupy, asks the platform layer which entries of the
 * pieces' folder match one of them except in case, and turns the answer into a single console
 * warning. It only reads the engine, so the description path and the planned piece count must be
 * set before the call.
 */
#include "cli/CaseTwinWarning.h"

#include "cli/Console.h"
#include "cli/PathNames.h"
#include "engine/ArchiveEngine.h"
#include "engine/ChecksumFile.h"
#include "platform/CaseBlindNames.h"
#include "platform/Path.h"

#include <string>
#include <vector>

namespace cli {

void WarnAboutCaseTwins(const CArchiveEngine& engine, Console& console) {
    std::vector<std::string> names = {
        platform::FileNameOf(engine.m_strDescriptionPath),
        platform::FileNameOf(engine::ChecksumFile::PathFor(engine.m_strDescriptionPath))};
    // Pieces are numbered from 1, so the bound is inclusive.
    for (std::uint32_t k = 1; k <= engine.m_nPlannedPieces; ++k) {
        names.push_back(platform::FileNameOf(engine.PackPiecePath(k)));
    }
    const std::string folder = platform::FolderOf(engine.PackPiecePath(1));
    const std::vector<std::string> twins = platform::NamesDifferingOnlyInCase(folder, names);
    if (twins.empty()) {
        return;
    }
    constexpr std::size_t kNamed = 5;
    std::string list;
    // With seven twins the first five are named and the list ends in "and 2 more".
    for (std::size_t i = 0; i < twins.size() && i < kNamed; ++i) {
        list += (i == 0 ? "" : ", ") + Printable(twins[i]);
    }
    if (twins.size() > kNamed) {
        list += " and " + std::to_string(twins.size() - kNamed) + " more";
    }
    const bool one = twins.size() == 1;
    console.Warning(list + " in " + Printable(folder) + (one ? " has a name" : " have names") +
                    " that differ" + (one ? "s" : "") +
                    " only in case from this archive's; on a FAT disk or Windows one would "
                    "replace the other. Rename " +
                    (one ? "it" : "them") + " before copying the folder there.");
}

} // namespace cli
