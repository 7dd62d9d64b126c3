#pragma once

#include <string>
#include <vector>

namespace platform {

// Test seams of the Windows file layer, for what Wine does not do as Windows
// does. Off unless a test turns them on; tests only.
namespace file_layer_seams {

// NTFS refuses to replace a read-only file by a rename (ERROR_ACCESS_DENIED);
// Wine replaces it. When on, File::Commit's replacing rename fails so too.
void RefuseReplacingReadOnly(bool on);
bool RefusesReplacingReadOnly();

// Windows takes a path of MAX_PATH (260) characters and more, by its full
// spelling, only in the \\?\ form (unless the system and the program have
// long paths turned on); Wine takes any. When on, Widen gives such a path,
// one with a separator in it, as no name at all, so that a call given it fails
// as on Windows (ERROR_PATH_NOT_FOUND) and only WidenPath's form works.
void RefuseLongPlainPaths(bool on);
bool RefusesLongPlainPaths();

// Each path whose data File::Sync and File::Commit flush (FlushFileBuffers)
// is added to into, in order; nullptr stops the record.
void RecordFlushes(std::vector<std::string>* into);
void NoteFlush(const std::string& path);

} // namespace file_layer_seams

} // namespace platform
