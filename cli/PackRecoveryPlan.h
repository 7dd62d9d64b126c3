#pragma once

#include <cstdint>

class CArchiveEngine;
class Console;
struct Options;

namespace cli {

// pack --recovery N: the piece size and the room beside piece 1 for which
// every file of every disk fits, set on the engine and said on one line
// before anything is written. False when the archive cannot have recovery
// disks (then that has been said).
bool PlanRecovery(const Options& options, Console& console, CArchiveEngine& engine,
                  std::uint64_t& firstReserve);

} // namespace cli
