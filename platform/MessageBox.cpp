/*
 * Routes message box calls through one replaceable, process-wide handler, which prints to standard
 * error until another is installed.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <utility>

namespace platform {

namespace {

int PrintToStandardError(const std::string& text, const std::string& caption, unsigned) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return IDOK;
}

MessageBoxHandler& CurrentHandler() {
    static MessageBoxHandler handler = PrintToStandardError;
    return handler;
}

} // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style) {
    return CurrentHandler()(text, caption, style);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    // Calling an empty std::function throws std::bad_function_call, so the default takes its place
    // and ShowMessageBox needs no check.
    if (!handler) {
        handler = PrintToStandardError;
    }
    return std::exchange(CurrentHandler(), std::move(handler));
}

} // namespace platform
