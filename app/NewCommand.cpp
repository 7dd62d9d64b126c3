// The New command: split a file into pieces and write its description.
#include "app/VeskView.h"

void CVeskView::OnFileNew() {}

BOOL CVeskView::ChooseDescriptionFile() {
    return FALSE;
}

BOOL CVeskView::ChooseSourceFile() {
    return FALSE;
}

BOOL CVeskView::AskPackParameters() {
    return FALSE;
}

BOOL CVeskView::ConfirmBlankDisk() {
    return FALSE;
}

void CVeskView::StepPieceProgress() {}

void CVeskView::FinishPack() {}
