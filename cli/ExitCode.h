#pragma once

// The exit status of vesk-cli.
enum ExitCode : int {
    kExitDone = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitCancelled = 3,
};
