/*
 * Holds the process-wide switches and the flush record that tests set and the file layer consults.
 * The switches are atomics, read without the lock; g_lock guards the record's pointer and each
 * append.
 */
#include "platform/win32/FileLayerSeams.h"

#include <atomic>
#include <mutex>

namespace platform::file_layer_seams {

namespace {

std::atomic<bool> g_refuseReadOnly{false};
std::atomic<bool> g_refuseLongPlain{false};
std::mutex g_lock;
std::vector<std::string>* g_flushes = nullptr;

} // namespace

void RefuseReplacingReadOnly(bool on) {
    g_refuseReadOnly = on;
}

bool RefusesReplacingReadOnly() {
    return g_refuseReadOnly;
}

void RefuseLongPlainPaths(bool on) {
    g_refuseLongPlain = on;
}

bool RefusesLongPlainPaths() {
    return g_refuseLongPlain;
}

void RecordFlushes(std::vector<std::string>* into) {
    const std::lock_guard<std::mutex> guard(g_lock);
    // The vector stays the caller's and must live until another call replaces it.
    g_flushes = into;
}

void NoteFlush(const std::string& path) {
    const std::lock_guard<std::mutex> guard(g_lock);
    if (g_flushes != nullptr) {
        g_flushes->push_back(path);
    }
}

} // namespace platform::file_layer_seams
