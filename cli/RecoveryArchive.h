#pragma once

#include "engine/recovery/ArchiveRecovery.h"

#include <optional>
#include <string>
#include <vector>

class CArchiveEngine;
class Console;

namespace cli {

// Reads the archive of description for protect and repair, its checksum file
// judged as verify judges it, with the archive locked for reading; nullopt
// once the reason has been said. checksumsAbsent, when given, tells that
// there is no checksum file at all (one that cannot be used is refused).
std::optional<recovery::ArchiveFiles> ReadArchiveForRecovery(CArchiveEngine& engine,
                                                             const std::string& description,
                                                             Console& console,
                                                             bool* checksumsAbsent = nullptr);

// For verify, once a piece is not good: what the recovery data in places (the
// description's folder first) can do about it ("2 pieces damaged, 3 recovery
// slices here: repairable"); "" when there is none of this archive's.
std::string RecoveryVerdict(const CArchiveEngine& engine, const std::vector<std::string>& places,
                            const std::vector<std::string>& sha256);

} // namespace cli
