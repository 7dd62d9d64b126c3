#pragma once

#include <string>

namespace platform {

// The temporary files this process is writing, so that a signal that ends it
// can remove them. Adding and dropping happen on ordinary threads; RemoveAll
// may run inside a signal handler.
class TemporaryFiles {
public:
    // Remembers path; gives a slot to drop it by, or -1 when all slots are taken
    // (the file is then written all the same, only not removed by a signal).
    static int Add(const std::string& given);
    static void Drop(int slot);
    // Removes every file remembered. Async-signal-safe.
    static void RemoveAll() noexcept;

    static constexpr int kSlots = 16;
};

} // namespace platform
