#pragma once

namespace platform {

// A process that writes files under temporary names removes them when it is
// interrupted (SIGINT, SIGTERM, SIGHUP, and SIGQUIT alike: no core dump, no
// leftover) and then exits with 128 plus the signal's number, as a shell
// reports it. A file-size limit (ulimit -f) makes
// a write fail with "File too large" instead of ending the process, so the run
// ends as on any full disk. On Windows the console's Ctrl+C and Ctrl+Break end
// it as SIGINT does (130), closing the console as SIGHUP does (129).
void RemoveTemporariesOnInterrupt();

// A write to a pipe whose reader has gone fails with "Broken pipe" instead of
// ending the process.
void ReportBrokenPipes();

} // namespace platform
