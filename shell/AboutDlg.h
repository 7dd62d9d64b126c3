#pragma once

#include "framework/Dialog.h"

// The about box on dialog 100: version line, notice and web address. OK,
// Enter and Esc close it.
class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};
