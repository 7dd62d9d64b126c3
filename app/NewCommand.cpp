// The New command: one file split into pieces onto disks, then its description.
#include "app/VeskView.h"

#include "app/CopyProgress.h"
#include "app/ProgressDisplay.h"
#include "app/SettingsOwner.h"
#include "app/VeskDoc.h"
#include "app/VeskSettings.h"
#include "dialogs/ArchiveParamsDlg.h"
#include "engine/ArchiveEngine.h"
#include "engine/DecimalNumbers.h"
#include "engine/PackRun.h"
#include "engine/Presets.h"
#include "engine/RecoveryDiskPlan.h"
#include "engine/StatusTexts.h"
#include "framework/AfxMessageBox.h"
#include "framework/DocTemplate.h"
#include "framework/FileDialog.h"
#include "platform/Path.h"

#include <cstdint>
#include <string>

namespace {

constexpr char kCreating[] = "Creating Vesk Archive...";

// The piece size the dialog gives, after its boxes; false when the user
// cancelled or gave none.
bool PieceSizeOf(const CArchiveParamsDlg& dialog, std::uint32_t& size) {
    std::uint32_t pieceSize = CArchiveEngine::kFloppyDiskSize;
    if (dialog.m_nDiskChoice == DiskChoice::Zip) {
        pieceSize = CArchiveEngine::kZipDiskSize;
    } else if (dialog.m_nDiskChoice == DiskChoice::UserDefined) {
        const std::uint64_t count = engine::ReadLeadingDigits(dialog.m_strSize);
        if (count == 0) {
            AfxMessageBox("You did not specify a size for the vesk file.\n", MB_OK);
            return false;
        }
        const std::uint64_t unit = dialog.m_nSizeUnit == 1   ? 1024
                                   : dialog.m_nSizeUnit == 2 ? 1048576
                                                             : 1;
        // Compared before multiplying, so that no count wraps to a small size.
        if (count > UINT32_MAX / unit) {
            if (AfxMessageBox("The maximum vesk file size is 4,294,967,295 bytes./nVesk file "
                              "size has been reset.",
                              MB_OKCANCEL) == IDCANCEL) {
                return false;
            }
            pieceSize = UINT32_MAX;
        } else {
            pieceSize = static_cast<std::uint32_t>(count * unit);
        }
    }
    size = pieceSize;
    return true;
}

// The cluster size the dialog gives, after its boxes; false when the user
// cancelled or gave none.
bool ClusterSizeOf(const CArchiveParamsDlg& dialog, std::uint32_t& cluster) {
    if (dialog.m_nClusterChoice == ClusterChoice::UserDefined) {
        const std::uint32_t typed = engine::ReadNumberAsStrtoul(dialog.m_strClusterSize);
        if (typed == 0) {
            AfxMessageBox("You did not specify a cluster size for the vesk file.\n", MB_OK);
            return false;
        }
        if (typed > 1048576 &&
            AfxMessageBox("Cluster Sizes above 1 Meg have not been tested.\nContinue anyway?",
                          MB_OKCANCEL | MB_ICONSTOP) == IDCANCEL) {
            return false;
        }
        cluster = typed;
    } else {
        cluster = engine::PresetOrFirst(engine::kClusterPresets, dialog.m_nClusterPreset);
    }
    return true;
}

} // namespace

void CVeskView::OnFileNew() {
    if (!ChooseDescriptionFile() || !ChooseSourceFile() || !AskPackParameters()) {
        SetStatusText(engine::kArchiveAborted);
        RepaintMainWindow();
        return;
    }
    GetProgress()->ShowProgressBar();
    const CCopyProgress following(GetProgress(), GetEngine());
    RepaintMainWindow();
    CArchiveEngine& engine = GetEngine();
    // Room is looked at before each piece with prompting, else once for the
    // archive; files in the way are asked about when the run reaches the
    // first of them.
    engine.m_bCheckFreeSpace = 1;
    engine::PackRun run(engine, *this);
    // The recovery set's buffers within the memory chosen: the program's
    // own few MiB are the rest of the 8 MiB it may take beyond it.
    run.SetRecovery(m_nRecoveryDisks, m_nRecoveryReserve, engine.m_nBufferLimit);
    run.Run();
}

BOOL CVeskView::ChooseDescriptionFile() {
    CFileDialog dialog(FALSE, "vsk", nullptr, OFN_OVERWRITEPROMPT,
                       "Vesk Archives (*.vsk)|*.vsk|All Files (*.*)|*.*||");
    dialog.m_ofn.lpstrTitle = "New Vesk Archive";
    if (dialog.DoModal() != IDOK) {
        return FALSE;
    }
    CArchiveEngine& engine = GetEngine();
    engine.m_strDescriptionPath = dialog.GetPathName();
    engine.m_strDescriptionName = dialog.GetFileTitle() + "." + dialog.GetFileExt();
    // The dialog asked before a name that leads to an existing file is
    // replaced: its Yes is the agreement for the description, as in Unpack.
    engine.m_strAgreedReplace =
        platform::IsSameFile(engine.m_strDescriptionPath, engine.m_strDescriptionPath)
            ? engine.m_strDescriptionPath
            : std::string();
    return TRUE;
}

BOOL CVeskView::ChooseSourceFile() {
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST,
                       "All Files (*.*)|*.*|Zip Files (*.zip)|*.zip||");
    dialog.m_ofn.lpstrTitle = "File to Vesk";
    if (dialog.DoModal() != IDOK) {
        return FALSE;
    }
    CArchiveEngine& engine = GetEngine();
    engine.m_strSourcePath = dialog.GetPathName();
    engine.m_strSourceName = dialog.GetFileName();
    return TRUE;
}

BOOL CVeskView::AskPackParameters() {
    CArchiveParamsDlg dialog;
    ISettingsOwner* owner = GetSettingsOwner();
    if (owner != nullptr) {
        dialog.m_bWriteChecksums = owner->Settings().m_bWriteChecksums;
        dialog.m_strRecoveryDisks = std::to_string(owner->Settings().m_nRecoveryDisks);
    }
    if (dialog.DoModal() != IDOK) {
        return FALSE;
    }
    const std::string& recovery = dialog.m_strRecoveryDisks;
    if (!(recovery.empty() || (recovery.size() == 1 && recovery[0] >= '0' && recovery[0] <= '3'))) {
        AfxMessageBox("Recovery disks: from 0 to 3. With more, PAR 2.0 cannot rebuild every "
                      "choice of lost disks.",
                      MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    m_nRecoveryDisks = recovery.empty() ? 0 : static_cast<std::size_t>(recovery[0] - '0');
    m_nRecoveryReserve = 0;
    if (owner != nullptr) {
        // The check box and the recovery disks open as they were left the last time.
        owner->Settings().m_bWriteChecksums = dialog.m_bWriteChecksums != 0 ? 1 : 0;
        owner->Settings().m_nRecoveryDisks = static_cast<int>(m_nRecoveryDisks);
        owner->Settings().WriteChecksumChoice();
    }
    SetStatusText(kCreating);
    CArchiveEngine& engine = GetEngine();
    engine.m_bPromptEachPiece = dialog.m_bPromptEachFile;

    std::uint32_t pieceSize = 0;
    if (!PieceSizeOf(dialog, pieceSize)) {
        return FALSE;
    }
    engine.m_nPieceSize = pieceSize;

    if (!ClusterSizeOf(dialog, engine.m_nClusterSize)) {
        return FALSE;
    }
    engine.m_nFormat =
        dialog.m_bTextFormat == 1 ? DescriptionFormat::Text : DescriptionFormat::Binary;
    engine.m_bIncludeDescription = dialog.m_bInclude != 0 ? 1 : 0;
    // Recovery disks carry the checksum file, whatever its box says.
    engine.m_bWriteChecksums = dialog.m_bWriteChecksums != 0 || m_nRecoveryDisks != 0 ? 1 : 0;
    if (m_nRecoveryDisks == 0) {
        return TRUE;
    }
    const engine::RecoveryDiskPlan plan = engine::RecoveryDiskPlan::For(engine, m_nRecoveryDisks);
    if (!plan.refusal.empty()) {
        AfxMessageBox("This archive cannot have recovery disks: " + plan.refusal +
                          ".\n\nNothing was written.",
                      MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    if (plan.pieceSize != 0) {
        engine.m_nPieceSize = static_cast<std::uint32_t>(plan.pieceSize);
        m_nRecoveryReserve = plan.firstReserve;
        SetStatusText("Creating Vesk Archive with recovery disks: " + plan.Text() + "...");
    }
    return TRUE;
}

BOOL CVeskView::ConfirmBlankDisk() {
    const std::string text = "Insert Blank Disk to Continue.\nThis will be Disk " +
                             std::to_string(GetEngine().m_nPieceCount + 1);
    return MessageBox(text, "Vesk", MB_OKCANCEL) != IDCANCEL;
}

void CVeskView::StepPieceProgress() {
    IProgressDisplay* progress = GetProgress();
    for (std::int32_t i = 0; i < GetEngine().m_nStepsPerPiece; ++i) {
        progress->StepProgress();
    }
}

void CVeskView::FinishPack(const engine::PackEnding& ending) {
    using engine::PackStop;
    CArchiveEngine& engine = GetEngine();
    const PackStop stop = ending.stop;
    GetProgress()->SetProgress(0);
    // The archive is complete whatever became of its recovery disks.
    const bool recoveryOnly =
        stop == PackStop::CancelledAtRecoveryDisk || stop == PackStop::RecoveryFailed;
    if (stop != PackStop::Created && !recoveryOnly) {
        // Without a description there is no archive to show; the pieces stay on disk.
        engine.AbandonRun();
        engine.m_nPieceCount = 0;
        engine.m_pieces.clear();
        m_bArchiveLoaded = 0;
    }
    FillList();
    const bool aborted = stop == PackStop::CancelledAtDescriptionDisk ||
                         stop == PackStop::CancelledAtDescriptionReplace;
    SetStatusText(stop == PackStop::Created                    ? engine::kArchiveCreated
                  : stop == PackStop::CancelledAtRecoveryDisk  ? engine::kArchiveAborted
                  : aborted                                    ? engine::kNewArchiveAborted
                  : stop == PackStop::StoppedBeforeDescription ? engine::kArchiveAborted
                                                               : engine::kErrorCreating);
    RepaintMainWindow();
    TellDescriptionFailure(ending);
    // The pieces are on their disks: the title names them however it ended.
    GetDocument()->SetTitle(engine.m_strDescriptionName);
    WarnStrayPieces();
    CVeskView::TellRemovedLeftovers(engine);
}

void CVeskView::EndUnfinishedPack(const char* status) {
    CArchiveEngine& engine = GetEngine();
    // The temporary of the piece in progress goes; every file is closed.
    engine.AbandonRun();
    // BeginPack emptied the engine's archive: the window shows none either.
    engine.m_nPieceCount = 0;
    engine.m_pieces.clear();
    m_bArchiveLoaded = 0;
    if (CVeskDoc* doc = GetDocument()) {
        std::string title;
        CSingleDocTemplate* docTemplate = doc->GetDocTemplate();
        if (docTemplate == nullptr ||
            !docTemplate->GetDocString(title, CSingleDocTemplate::docName) || title.empty()) {
            title = "Untitled";
        }
        doc->SetTitle(title);
    }
    FillList();
    if (status != nullptr) {
        GetProgress()->SetProgress(0);
        SetStatusText(status);
    }
    RepaintMainWindow();
}
