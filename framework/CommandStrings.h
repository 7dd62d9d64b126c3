#pragma once

#include "framework/WinDefs.h"

#include <string>

// The string of a command: the status-bar prompt, then after a newline the tooltip.
struct CommandStrings {
    std::string prompt;
    std::string tooltip;

    static CommandStrings Load(UINT nID);
};
