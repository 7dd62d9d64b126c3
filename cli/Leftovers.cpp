/*
 * Turns the engine's list of removed temporaries into console notes, resuming at the caller's
 * counter so that repeated calls over a growing list say only what is new.
 */
#include "cli/Leftovers.h"

#include "cli/Console.h"
#include "cli/PathNames.h"
#include "engine/ArchiveEngine.h"

namespace cli {

void SayLeftoversRemoved(Console& console, const CArchiveEngine& engine, std::size_t& said) {
    for (; said < engine.m_removedLeftovers.size(); ++said) {
        console.Note("Removed " + cli::Printable(engine.m_removedLeftovers[said]) +
                     ", a temporary file left behind by an earlier run that was cut off "
                     "(killed, or a power failure).");
    }
}

} // namespace cli
