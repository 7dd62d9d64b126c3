#pragma once

// The closing texts of a run, the same in the window's status bar and on the
// command line.
namespace engine {

inline constexpr char kArchiveCreated[] = "Vesk Archive Created";
inline constexpr char kArchiveAborted[] = "Vesk Archive Aborted";
inline constexpr char kErrorCreating[] = "Error Creating Vesk Archive";
inline constexpr char kNewArchiveAborted[] = "New Vesk Archive Aborted";
inline constexpr char kArchiveUnpacked[] = "Vesk Archive Unpacked";
inline constexpr char kAbortedUnpacking[] = "Aborted Unpacking Vesk Archive";
inline constexpr char kErrorsUnpacking[] = "Errors Unpacking Vesk Archive";
// What a piece that differs from its line in the checksum file is, after its name.
inline constexpr char kPieceDoesNotMatch[] =
    "does not match its checksum: damaged, or a piece of another archive";
inline constexpr char kNoMemory[] =
    "Unable to allocate memory.  Lower maximum memory to allocate in settings.";

} // namespace engine
