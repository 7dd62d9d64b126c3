#pragma once

// The exit status of vesk-cli.
enum ExitCode : int {
    kExitDone = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitCancelled = 3,
    // verify: every piece is there and of a length that fits, but there is no
    // checksum file, so nothing proves their bytes.
    kExitUnchecked = 4,
};
