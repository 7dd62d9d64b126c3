/*
 * Settles the piece size and the room beside the first piece for a run with recovery disks, before
 * the run starts. RecoveryDiskPlan does the arithmetic from the engine's parameters, so these must
 * be set by then. A refusal is reported and returns false; otherwise the result goes into the
 * engine and into firstReserve, which the caller hands to the run.
 */
#include "cli/PackRecoveryPlan.h"

#include "cli/Console.h"
#include "cli/Options.h"
#include "engine/ArchiveEngine.h"
#include "engine/RecoveryDiskPlan.h"
#include "engine/StatusTexts.h"

#include <string>

namespace cli {

bool PlanRecovery(const Options& options, Console& console, CArchiveEngine& engine,
                  std::uint64_t& firstReserve) {
    const auto refuse = [&console](const std::string& why) {
        console.Error(why + " Nothing was written.");
        console.FailureStatus(engine::kErrorCreating);
        return false;
    };
    // Checked before planning, because no size could make a stream readable twice.
    if (options.source == "-") {
        return refuse("--recovery reads the file again after its last piece, which standard "
                      "input cannot give; pack a file, or leave --recovery out.");
    }
    const engine::RecoveryDiskPlan plan =
        engine::RecoveryDiskPlan::For(engine, options.recoveryCount);
    if (!plan.refusal.empty()) {
        return refuse("--recovery " + std::to_string(options.recoveryCount) + ": " + plan.refusal +
                      ".");
    }
    if (plan.pieceSize == 0) {
        return true; // BeginPack says why the file cannot be packed
    }
    // This replaces the size set from the options, so the run cuts its pieces to the planned size.
    // On the earlier returns both this and firstReserve keep their values.
    engine.m_nPieceSize = static_cast<std::uint32_t>(plan.pieceSize);
    firstReserve = plan.firstReserve;
    console.Note("With " + std::to_string(plan.recoveryDisks) +
                 (plan.recoveryDisks == 1 ? " recovery disk: " : " recovery disks: ") +
                 plan.Text() + ".");
    return true;
}

} // namespace cli
