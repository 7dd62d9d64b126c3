// The Unpack command: join the pieces of the loaded archive into one file.
#include "app/VeskView.h"

#include "framework/WinDefs.h"

void CVeskView::OnFileUnpack() {}

int CVeskView::RunUnpack(std::string) {
    return 1;
}

int CVeskView::AskNextDisk() {
    return IDCANCEL;
}
