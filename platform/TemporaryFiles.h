#pragma once

#include <string>
#include <vector>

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

    // Removes from folder the temporaries (.NAME.vesk-partial-XXXXXX) that
    // runs killed outright or cut off by a power failure left behind, and
    // gives their names. A temporary that a live run is writing is held by
    // it (a lock on POSIX, no delete sharing on Windows) and left alone.
    static std::vector<std::string> RemoveLeftovers(const std::string& folder);
    // Whether name has the form of a temporary.
    static bool IsTemporaryName(const std::string& name);

#ifdef _WIN32
    // Windows handles an interrupt on a thread of its own while the others
    // go on: File holds this while it remembers and creates a temporary, and
    // the handler from removing them to the end of the process, so that none
    // is created behind its back. (A POSIX signal handler interrupts the
    // thread itself and needs none.)
    static void LockCreation() noexcept;
    static void UnlockCreation() noexcept;
    // The open handle of the temporary in slot, or nullptr before it closes:
    // the interrupt handler removes an open temporary through its handle,
    // since nobody else may remove it while it is open.
    static void Hold(int slot, void* handle) noexcept;
#endif

    static constexpr int kSlots = 16;
};

} // namespace platform
