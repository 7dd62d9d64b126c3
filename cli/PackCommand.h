#pragma once

#include "cli/Options.h"

class Console;

// Splits options.source into pieces and writes the description; returns the exit status.
int RunPackCommand(const Options& options, Console& console);
