#pragma once

#include "cli/Options.h"

class Console;

// describe PIECE: writes the description of an archive whose description is
// lost, from the run of pieces beside PIECE.
int RunDescribeCommand(const Options& options, Console& console);
