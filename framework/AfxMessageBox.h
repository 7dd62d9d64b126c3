#pragma once

#include "framework/WinDefs.h"

#include <string>

// The application title: the caption of the application message box.
const std::string& AfxGetAppTitle();
void AfxSetAppTitle(std::string title);

// Every box may be raised from any thread. Raised on another thread than the
// interface thread (by the engine inside a background step), it is handed to
// the interface thread before anything of the box, the active window or the
// test seam is touched, and the raising thread waits for the answer there
// (see InterfaceThread.h and BackgroundStep.h).
//
// Before a box appears the main window is painted, so that the window behind
// it shows its list and not the remains of a dialog closed just before.

// The application message box: caption the application title, owned by the
// active window. Returns IDOK or IDCANCEL (IDYES or IDNO with MB_YESNO).
int AfxMessageBox(const std::string& text, UINT nType = MB_OK);

// A message box with its own owner and caption; every box goes through here
// (and so through the test seam).
int AfxShowMessageBox(HWND pOwner, const std::string& text, const std::string& caption, UINT nType);

// The box the engine raises through platform::ShowMessageBox, owned by the
// active window. CWinApp::InitApplication installs it as the file layer's
// handler; a program installs nothing else.
int AfxShowEngineMessageBox(const std::string& text, const std::string& caption, UINT nType);
