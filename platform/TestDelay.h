#pragma once

namespace platform {

// Test seam of the programs: VESK_TEST_DELAY_PER_TRANSFER_US=N makes every
// read, write and copy of the file layer wait N microseconds first, so that
// a test of a built program can have two runs overlap, end one in the middle
// or watch the window during a long run. Only a test sets it; unset, empty or
// not a number, nothing waits.
void TakeTestDelayFromEnvironment();

} // namespace platform
