/*
 * Takes the file layer's test delay from the environment.
 */
#include "platform/TestDelay.h"

#include "platform/File.h"

#include <cstdint>
#include <cstdlib>

namespace platform {

void TakeTestDelayFromEnvironment() {
    const char* value = std::getenv("VESK_TEST_DELAY_PER_TRANSFER_US");
    if (value == nullptr || *value == '\0') {
        return;
    }
    char* end = nullptr;
    const unsigned long long microseconds = std::strtoull(value, &end, 10);
    // Text left after the number ("250us") or a value beyond 32 bits leaves the delay as it was.
    if (*end == '\0' && microseconds <= UINT32_MAX) {
        File::SetDelayPerTransfer(static_cast<std::uint32_t>(microseconds));
    }
}

} // namespace platform
