#pragma once

// For tests on Windows: drives a dialog's controls as a user does, by the
// messages the system sends for mouse and keyboard, finding each control by
// its id. Each throws std::runtime_error when there is no such control.

#include <string>

class CFrameWnd;
class CWnd;

namespace dialog_test {

// A click: the button takes it as a press and release of the mouse button
// and tells its dialog.
void Click(CWnd& dialog, int nID);
// Types the text, key by key, into the control: each character as a
// keyboard's character message, so that the edit's own rules (digits only,
// its limit) refuse what they refuse.
void Type(CWnd& dialog, int nID, const std::string& text);
// Chooses item nIndex of a drop-down list with the keyboard: Home, then Down.
void Choose(CWnd& dialog, int nID, int nIndex);
// The control's text as the user reads it.
std::string Text(CWnd& dialog, int nID);
// Whether the frame's menu offers the command's item as enabled.
bool MenuItemEnabled(CFrameWnd& frame, unsigned nID);

} // namespace dialog_test
