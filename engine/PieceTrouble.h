#pragma once

namespace engine {

// What kept a piece from being joined or found good, as the engine saw it;
// the front ends word it, and never read it back from a message.
enum class PieceTrouble {
    None,
    Missing,          // nothing has its name where it was looked for
    Unreadable,       // it is there but cannot be opened or read
    WrongLength,      // its length breaks the rule the pieces' lengths follow
    DoesNotMatch,     // read whole, it differs from its line in the checksum file
    ChangedWhileRead, // it was replaced or written to while it was copied
    SeenNotTaken,     // missing where looked for; a copy seen on a removable volume was not taken
};

} // namespace engine
