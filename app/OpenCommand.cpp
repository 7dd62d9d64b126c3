// The Open command: read a description file and list its pieces.
#include "app/VeskView.h"

#include "app/VeskDoc.h"
#include "framework/FileDialog.h"

void CVeskView::OnFileOpen() {
    CFileDialog dialog(TRUE, "vsk", nullptr, OFN_FILEMUSTEXIST,
                       "Vesk Archives (*.vsk)|*.vsk|All Files (*.*)|*.*||");
    dialog.m_ofn.lpstrTitle = "Open Vesk Archive";
    if (dialog.DoModal() != IDOK) {
        // The list goes on showing what it showed, but Unpack is now disabled.
        m_bArchiveLoaded = 0;
        SetStatusText("Open Vesk Archive Aborted");
        return;
    }
    CArchiveEngine& engine = GetEngine();
    // The piece names are made from the description's name: it comes first.
    engine.m_strDescriptionName = dialog.GetFileName();
    // ReadDescription shows its own message for a file it cannot read and then
    // holds no pieces; the archive counts as loaded either way.
    GetDocument()->ReadDescription(dialog.GetPathName());
    GetDocument()->SetTitle(dialog.GetFileName());
    SetStatusText("Reading Vesk Archive...");
    FillList();
    RepaintMainWindow();
    m_bArchiveLoaded = 1;
    SetStatusText("Vesk Archive Loaded");
}
