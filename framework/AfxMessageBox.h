#pragma once

#include "framework/WinDefs.h"

#include <string>

class QWidget;

// The application title: the caption of the application message box.
const std::string& AfxGetAppTitle();
void AfxSetAppTitle(std::string title);

// The application message box: caption the application title, owned by the
// main window when there is one. Returns IDOK or IDCANCEL.
int AfxMessageBox(const std::string& text, UINT nType = MB_OK);

// A message box with its own owner and caption; every box goes through here
// (and so through the test seam).
int AfxShowMessageBox(QWidget* pOwner, const std::string& text, const std::string& caption,
                      UINT nType);
