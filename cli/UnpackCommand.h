#pragma once

#include "cli/Options.h"

class Console;

// Joins the pieces of the archive options.description; returns the exit status.
int RunUnpackCommand(const Options& options, Console& console);
