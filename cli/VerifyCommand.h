#pragma once

#include "cli/Options.h"

class Console;

// Checks every piece of the archive options.description without joining them;
// returns the exit status: done only when every piece is good.
int RunVerifyCommand(const Options& options, Console& console);
