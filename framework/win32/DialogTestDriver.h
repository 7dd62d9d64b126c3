#pragma once

// For tests on Windows: drives a dialog's controls as a user does, by the
// messages the system sends for mouse and keyboard, finding each control by
// its id. Each throws std::runtime_error when there is no such control.

#include "framework/DialogTestKeys.h"
#include "framework/Rect.h"

#include <functional>
#include <string>
#include <vector>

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
// A key pressed and released in the control, which has the focus, handed
// on as the modal loop hands it: through the dialog manager, so that Enter
// presses the default button and Esc Cancel, and a key's character follows it.
void Key(CWnd& dialog, int nID, Keys key);
// Empties an edit as a user does: all of its text selected, then Delete.
void Clear(CWnd& dialog, int nID);
// Chooses item nIndex of a drop-down list with the keyboard: Home, then Down.
void Choose(CWnd& dialog, int nID, int nIndex);
// A double-click on a row of a list box: the mouse button pressed, released
// and pressed again at the row, scrolled into view first.
void DoubleClickRow(CWnd& dialog, int nID, int nRow);
// The control's text as the user reads it.
std::string Text(CWnd& dialog, int nID);
// The items of a combo box or the rows of a list box, top to bottom, as they
// read on the screen.
std::vector<std::string> Items(CWnd& dialog, int nID);
// The index of the chosen item of a combo box or the selected row of a list box; -1 for none.
int Selected(CWnd& dialog, int nID);
// Where a row of a list box lies, in the list's client pixels.
CRect RowRect(CWnd& dialog, int nID, int nRow);
// Whether the control takes the mouse and keys (not greyed).
bool Enabled(CWnd& dialog, int nID);
// Whether the control is shown in its dialog (not hidden; the seam's dialog
// itself is never on the screen).
bool Shown(CWnd& dialog, int nID);
// Whether a check box or radio button is checked.
bool Checked(CWnd& dialog, int nID);
// A check box's state: BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
int CheckState(CWnd& dialog, int nID);
// A click on the dialog's close box.
void CloseBox(CWnd& dialog);
// Greys the control out or lets it take the mouse and keys again, as the
// program does.
void SetEnabled(CWnd& dialog, int nID, bool bEnabled);
// Whether an edit has a frame drawn round it.
bool Framed(CWnd& dialog, int nID);
// Whether an icon control shows a picture.
bool HasPicture(CWnd& dialog, int nID);
// The texts of the dialog's static controls (texts and icons), in the
// order of its template.
std::vector<std::string> StaticTexts(CWnd& dialog);
// Whether an edit shows its text without taking typing.
bool ReadOnly(CWnd& dialog, int nID);
// Whether the Tab key stops at the control.
bool TabStop(CWnd& dialog, int nID);
// Whether the control has the keyboard focus.
bool HasFocus(CWnd& dialog, int nID);
// Whether the frame's menu offers the command's item as enabled.
bool MenuItemEnabled(CFrameWnd& frame, unsigned nID);
// Runs the interface thread's messages until the condition holds or the time
// is up; whether it held.
bool WaitFor(const std::function<bool()>& condition, int nMilliseconds);

} // namespace dialog_test
