// The Settings command: the memory limit and the two saving options.
#include "app/VeskView.h"

void CVeskView::OnSettings() {}
