#pragma once

#include "cli/Options.h"

class Console;

// repair: rebuilds the archive's missing and damaged pieces as files from its
// recovery set; returns the exit status.
int RunRepairCommand(const Options& options, Console& console);
