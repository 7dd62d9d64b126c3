// vesk-cli's words for a pack run that ended at its recovery disks, once the
// archive itself was complete.
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/PackReport.h"
#include "cli/PathNames.h"
#include "engine/StatusTexts.h"

// Reached from EndedAfterPieces for the two recovery stops. The archive can already be used, so
// the messages say it is complete and point to protect instead of packing again.
int PackReport::EndedAtRecovery(const engine::PackEnding& ending) {
    if (ending.stop == engine::PackStop::CancelledAtRecoveryDisk) {
        m_console.Error("The archive is complete on its disks, but without recovery disk " +
                        std::to_string(ending.recoveryDisk) +
                        " and those after it; give vesk-cli protect the description to make "
                        "its recovery volumes.");
        return GiveUp(kExitCancelled, engine::kArchiveAborted);
    }
    // Recovery disk 0 means that the failure belongs to no particular disk, so the text says that
    // the data was not made; 2 gives "is not on recovery disk 2".
    m_console.Error(cli::Printable(ending.path) + ": " + ending.reason +
                    ". The archive is complete, but its recovery data " +
                    (ending.recoveryDisk == 0
                         ? std::string("was not made")
                         : "is not on recovery disk " + std::to_string(ending.recoveryDisk)) +
                    "; give vesk-cli protect the description to make it.");
    return GiveUp(kExitFailed, engine::kErrorCreating);
}
