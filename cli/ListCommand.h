#pragma once

#include "cli/Options.h"

class Console;

// Prints the archive as the window's list shows it; returns the exit status.
int RunListCommand(const Options& options, Console& console);
