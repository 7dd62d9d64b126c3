#include "cli/PackRecoveryPlan.h"

#include "cli/Console.h"
#include "cli/Options.h"
#include "cli/PathNames.h"
#include "engine/ArchiveEngine.h"
#include "engine/DecimalNumbers.h"
#include "engine/StatusTexts.h"
#include "engine/recovery/Par2Layout.h"
#include "platform/FileSystem.h"

#include <string>

namespace cli {

bool PlanRecovery(const Options& options, Console& console, CArchiveEngine& engine,
                  std::uint64_t& firstReserve) {
    const auto refuse = [&console](const std::string& why) {
        console.Error(why + " Nothing was written.");
        console.FailureStatus(engine::kErrorCreating);
        return false;
    };
    if (options.source == "-") {
        return refuse("--recovery reads the file again after its last piece, which standard "
                      "input cannot give; pack a file, or leave --recovery out.");
    }
    const std::optional<platform::FileIdentity> source = platform::IdentityOfTarget(options.source);
    if (!source) {
        return true; // BeginPack says why the file cannot be packed
    }
    recovery::Par2LayoutRequest request;
    request.fileSize = source->length;
    request.diskSize = engine.m_nPieceSize;
    request.clusterSize = engine.m_nClusterSize;
    request.recoveryCount = options.recoveryCount;
    request.format = engine.m_nFormat;
    request.descriptionName = engine.m_strDescriptionName;
    request.storedName = engine.m_strSourceName;
    request.includeDescription = engine.m_bIncludeDescription == 1;
    request.wholeFileChecksum = engine.m_bWholeFileChecksum == 1;
    const recovery::Par2Layout layout = recovery::Par2LayoutPlanner::Plan(request);
    if (layout.Refused()) {
        return refuse("--recovery " + std::to_string(options.recoveryCount) + ": " +
                      layout.refusal + ".");
    }
    engine.m_nPieceSize = static_cast<std::uint32_t>(layout.pieceSize);
    firstReserve = layout.firstReserve;
    const std::uint64_t disks =
        layout.dataDisks + layout.recoveryDisks + (engine.m_bIncludeDescription == 1 ? 0 : 1);
    console.Note("With " + std::to_string(layout.recoveryDisks) +
                 (layout.recoveryDisks == 1 ? " recovery disk" : " recovery disks") +
                 ": pieces of " + engine::WithThousands(layout.pieceSize) + " bytes, " +
                 engine::WithThousands(disks) + " disks in all (" +
                 engine::WithThousands(layout.dataDisks) +
                 (layout.dataDisks == 1 ? " piece" : " pieces") + ").");
    return true;
}

} // namespace cli
