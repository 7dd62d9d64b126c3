/*
 * Works out how many disks a pack with recovery disks takes, and words the result. For reads the
 * source's length, passes it with the engine's settings to the layout planner, and copies the
 * planner's figures or its refusal into the plan. Text is meant for a plan that has figures.
 */
#include "engine/RecoveryDiskPlan.h"

#include "engine/ArchiveEngine.h"
#include "engine/DecimalNumbers.h"
#include "engine/recovery/Par2Layout.h"
#include "platform/FileSystem.h"

namespace engine {

RecoveryDiskPlan RecoveryDiskPlan::For(const CArchiveEngine& engine, std::size_t recoveryDisks) {
    RecoveryDiskPlan plan;
    const std::optional<platform::FileIdentity> source =
        platform::IdentityOfTarget(engine.m_strSourcePath);
    if (!source) {
        return plan;
    }
    recovery::Par2LayoutRequest request;
    request.fileSize = source->length;
    request.diskSize = engine.m_nPieceSize;
    request.clusterSize = engine.m_nClusterSize;
    request.recoveryCount = recoveryDisks;
    request.format = engine.m_nFormat;
    request.descriptionName = engine.m_strDescriptionName;
    request.storedName = engine.m_strSourceName;
    request.includeDescription = engine.m_bIncludeDescription == 1;
    request.wholeFileChecksum = engine.m_bWholeFileChecksum == 1;
    const recovery::Par2Layout layout = recovery::Par2LayoutPlanner::Plan(request);
    // A refused plan keeps its figures at zero, so refusal has to be looked at before they are
    // used.
    if (layout.Refused()) {
        plan.refusal = layout.refusal;
        return plan;
    }
    plan.pieceSize = layout.pieceSize;
    plan.firstReserve = layout.firstReserve;
    plan.pieces = layout.dataDisks;
    plan.recoveryDisks = layout.recoveryDisks;
    // A description that is not included takes one disk more: 5 pieces and 2 recovery disks make 7
    // disks with it included, 8 without.
    plan.disks = layout.dataDisks + layout.recoveryDisks + (request.includeDescription ? 0 : 1);
    return plan;
}

std::string RecoveryDiskPlan::Text() const {
    return "pieces of " + WithThousands(pieceSize) + " bytes, " + WithThousands(disks) +
           " disks in all (" + WithThousands(pieces) +
           (pieces == 1 ? " piece and " : " pieces and ") + std::to_string(recoveryDisks) +
           (recoveryDisks == 1 ? " recovery disk)" : " recovery disks)");
}

} // namespace engine
