#include "framework/ControlBar.h"

// Only a toolbar docks (CToolBar::DockIn); other bars stay where they are.
void CControlBar::DockIn(QMainWindow&) {}
