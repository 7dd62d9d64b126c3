// The Open command: read a description file and list its pieces.
#include "app/VeskView.h"

void CVeskView::OnFileOpen() {}
