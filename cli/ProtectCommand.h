#pragma once

#include "cli/Options.h"

class Console;

// protect: adds a recovery set to the archive options.description; returns
// the exit status.
int RunProtectCommand(const Options& options, Console& console);
