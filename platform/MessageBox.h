#pragma once

#include <functional>
#include <string>

namespace platform {

// Styles of a message box: one button set, optionally one icon.
enum : unsigned {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_ICONSTOP = 0x0010,
    MB_ICONINFORMATION = 0x0040,
    MB_BUTTONMASK = 0x000F,
    MB_ICONMASK = 0x00F0,
};

// The button pressed.
enum : int {
    IDOK = 1,
    IDCANCEL = 2,
};

using MessageBoxHandler =
    std::function<int(const std::string& text, const std::string& caption, unsigned style)>;

// Shows a modal box without an owner window and returns the button pressed.
// The engine calls this; the window, the command-line tool and tests each
// install their own handler. The default prints to standard error and answers IDOK.
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style);

// Installs a handler (an empty one restores the default) and returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

} // namespace platform
