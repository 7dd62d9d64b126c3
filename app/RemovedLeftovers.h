#pragma once

class CArchiveEngine;

// The temporaries of runs cut off earlier (killed, or a power failure) that
// the engine's run removed from a folder it writes to, told in one box.
void TellRemovedLeftovers(const CArchiveEngine& engine);
