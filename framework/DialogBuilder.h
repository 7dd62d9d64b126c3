#pragma once

#include "framework/DialogTemplate.h"

#include <vector>

class QDialog;
class QWidget;

// Builds a dialog's window from its template: the font, the client size and
// every control at the pixels its dialog units give, in template order (the
// tab order). Each control carries its id (CWnd::GetDlgCtrlID) and the index
// of the control that starts its group; auto radio buttons clear the others of
// their group when the user chooses one, and the arrow keys choose the next or
// previous radio button of the group as a click does. A check box or radio
// button is never shorter than its indicator (it grows about its middle).
// List rows are as tall as the font draws. Combo and list boxes start empty.
// Returns the controls in template order.
std::vector<QWidget*> BuildDialogWindow(QDialog& dialog, const DialogTemplate& dialogTemplate);

// The index in the template of the control that starts this control's group.
int DialogGroupOf(const QWidget& control);
