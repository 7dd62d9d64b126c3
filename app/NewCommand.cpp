// The New command: one file split into pieces onto disks, then its description.
#include "app/VeskView.h"

#include "app/VeskDoc.h"
#include "dialogs/ArchiveParamsDlg.h"
#include "framework/AfxMessageBox.h"
#include "framework/FileDialog.h"
#include "platform/FileError.h"
#include "platform/Path.h"
#include "shell/MainFrame.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr char kAborted[] = "Vesk Archive Aborted";
constexpr char kError[] = "Error Creating Vesk Archive";
constexpr char kCreated[] = "Vesk Archive Created";
constexpr char kCreating[] = "Creating Vesk Archive...";
constexpr char kDescriptionAborted[] = "New Vesk Archive Aborted";

// What the user is told when packing is refused before anything is written.
const char* RefusalText(EngineResult result) {
    switch (result) {
    case EngineResult::TooManyPieces:
        return "The file would need more than 65,535 pieces. Choose a larger disk size.";
    case EngineResult::EmptySource:
        return "The file to split is empty: there is nothing to pack.";
    case EngineResult::PieceTooSmall:
        return "The disk size is too small to hold the description file beside the first "
               "piece. Choose a larger size or clear \"Include .VSK file\".";
    case EngineResult::OverwritesSource:
        return "The description file or a piece would replace the file being split. Choose "
               "another folder or name.";
    case EngineResult::DescriptionIsPiece:
        return "The description file would replace one of its own pieces. Choose another name.";
    default:
        return nullptr; // the source cannot be opened: the status alone tells it
    }
}

// The decimal number at the start of text, all of its digits, in 64 bits.
std::uint64_t ReadAllDigits(const std::string& text) {
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

// As strtoul reads a base-10 number into 32 bits: a larger one reads as the largest.
std::uint32_t ReadCluster(const std::string& text) {
    unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    return value > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(value);
}

constexpr std::uint32_t kFloppySize = 1457664;
constexpr std::uint32_t kZipSize = 100431872;

// The piece written last, beside the description file.
std::string LastPiecePath(const CArchiveEngine& engine) {
    const std::string& description = engine.m_strDescriptionPath;
    const auto sep = platform::LastSeparator(description);
    const std::string dir = sep == std::string::npos ? "" : description.substr(0, sep + 1);
    return dir + engine.m_pieces.back();
}

// The user takes the disk out right after the next prompt: what was written
// must be on it by then.
void FlushToDisk(const std::string& path) {
    if (!platform::SyncFileAndDirectory(path)) {
        throw platform::FileError(path,
                                  "could not be flushed to its disk; do not take the disk out");
    }
}

// After a failed read or write: every file the engine may hold is closed. A
// second failure while closing adds nothing to what the user is told.
void CloseEveryFile(CArchiveEngine& engine) {
    for (platform::File* file : {&engine.m_fileIn, &engine.m_fileOut, &engine.m_fileDescription}) {
        try {
            file->Close();
        } catch (const platform::FileError&) {
        }
    }
}

} // namespace

void CVeskView::OnFileNew() {
    if (!ChooseDescriptionFile() || !ChooseSourceFile() || !AskPackParameters()) {
        SetStatusText(kAborted);
        RepaintMainWindow();
        return;
    }
    CMainFrame* frame = GetMainFrame();
    CArchiveEngine& engine = GetEngine();
    frame->ShowProgressBar();
    RepaintMainWindow();

    const EngineResult begun = engine.BeginPack(engine.m_strSourcePath, engine.m_strSourceName,
                                                engine.m_strDescriptionPath,
                                                engine.m_strDescriptionName, engine.m_nPieceSize);
    if (begun != EngineResult::Ok) {
        // Nothing was created and nothing is left open.
        SetStatusText(kError);
        RepaintMainWindow();
        if (const char* text = RefusalText(begun)) {
            AfxMessageBox(text, MB_OK);
        }
        return;
    }

    try {
        if (engine.m_bPromptEachPiece == 1 && !ConfirmBlankDisk()) {
            engine.CloseSource();
            SetStatusText(kAborted);
            RepaintMainWindow();
            return;
        }
        for (;;) {
            switch (engine.PackNextPiece()) {
            case EngineResult::NextPiece:
                StepPieceProgress();
                if (engine.m_bPromptEachPiece == 1) {
                    FlushToDisk(LastPiecePath(engine));
                    if (!ConfirmBlankDisk()) {
                        engine.CloseSource();
                        frame->SetProgress(0);
                        SetStatusText(kAborted);
                        RepaintMainWindow();
                        return;
                    }
                }
                continue;
            case EngineResult::Finished:
                frame->SetProgress(100);
                try {
                    FinishPack();
                } catch (const platform::FileError&) {
                    // The pieces are on their disks: the title names them however it ended.
                    GetDocument()->SetTitle(engine.m_strDescriptionName);
                    throw;
                }
                GetDocument()->SetTitle(engine.m_strDescriptionName);
                return;
            case EngineResult::NoMemory:
                engine.CloseSource();
                AfxMessageBox(
                    "Unable to allocate memory.  Lower maximum memory to allocate in settings.",
                    MB_OK);
                return;
            case EngineResult::UnexpectedEnd:
                // No description was written: the archive is not complete.
                engine.CloseSource();
                frame->SetProgress(0);
                SetStatusText(kError);
                RepaintMainWindow();
                AfxMessageBox("End of file reached before expected.", MB_OK);
                return;
            default:
                engine.CloseSource();
                frame->SetProgress(0);
                SetStatusText(kAborted);
                RepaintMainWindow();
                return;
            }
        }
    } catch (const platform::FileError&) {
        // A full or removed disk: nothing stays open, nothing claims success, and
        // the command's caller tells the user which file failed and why.
        CloseEveryFile(engine);
        frame->SetProgress(0);
        SetStatusText(kError);
        RepaintMainWindow();
        throw;
    }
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
    if (dialog.DoModal() != IDOK) {
        return FALSE;
    }
    SetStatusText(kCreating);
    CArchiveEngine& engine = GetEngine();
    engine.m_bPromptEachPiece = dialog.m_bPromptEachFile;

    std::uint32_t pieceSize = kFloppySize;
    if (dialog.m_nDiskChoice == DiskChoice::Zip) {
        pieceSize = kZipSize;
    } else if (dialog.m_nDiskChoice == DiskChoice::UserDefined) {
        const std::uint64_t count = ReadAllDigits(dialog.m_strSize);
        if (count == 0) {
            AfxMessageBox("You did not specify a size for the vesk file.\n", MB_OK);
            return FALSE;
        }
        const std::uint64_t unit = dialog.m_nSizeUnit == 1   ? 1024
                                   : dialog.m_nSizeUnit == 2 ? 1048576
                                                             : 1;
        const std::uint64_t bytes = count * unit;
        if (bytes > UINT32_MAX) {
            if (AfxMessageBox("The maximum vesk file size is 4,294,967,295 bytes./nVesk file "
                              "size has been reset.",
                              MB_OKCANCEL) == IDCANCEL) {
                return FALSE;
            }
            pieceSize = UINT32_MAX;
        } else {
            pieceSize = static_cast<std::uint32_t>(bytes);
        }
    }
    engine.m_nPieceSize = pieceSize;

    if (dialog.m_nClusterChoice == ClusterChoice::UserDefined) {
        const std::uint32_t cluster = ReadCluster(dialog.m_strClusterSize);
        if (cluster == 0) {
            AfxMessageBox("You did not specify a cluster size for the vesk file.\n", MB_OK);
            return FALSE;
        }
        if (cluster > 1048576 &&
            AfxMessageBox("Cluster Sizes above 1 Meg have not been tested.\nContinue anyway?",
                          MB_OKCANCEL | MB_ICONSTOP) == IDCANCEL) {
            return FALSE;
        }
        engine.m_nClusterSize = cluster;
    } else {
        constexpr std::uint32_t kPresets[] = {512, 1024, 2048, 4096};
        const int preset = dialog.m_nClusterPreset;
        engine.m_nClusterSize = preset >= 0 && preset < 4 ? kPresets[preset] : 512;
    }
    engine.m_nFormat =
        dialog.m_bTextFormat == 1 ? DescriptionFormat::Text : DescriptionFormat::Binary;
    engine.m_bIncludeDescription = dialog.m_bInclude != 0 ? 1 : 0;
    return TRUE;
}

BOOL CVeskView::ConfirmBlankDisk() {
    const std::string text = "Insert Blank Disk to Continue.\nThis will be Disk " +
                             std::to_string(GetEngine().m_nPieceCount + 1);
    return MessageBox(text, "Vesk", MB_OKCANCEL) != IDCANCEL;
}

void CVeskView::StepPieceProgress() {
    CMainFrame* frame = GetMainFrame();
    for (std::int32_t i = 0; i < GetEngine().m_nStepsPerPiece; ++i) {
        frame->StepProgress();
    }
}

void CVeskView::FinishPack() {
    CArchiveEngine& engine = GetEngine();
    enum class Outcome { Created, Aborted, Failed } outcome = Outcome::Created;
    if (engine.m_bPromptEachPiece == 1) {
        FlushToDisk(LastPiecePath(engine));
        const char* text = engine.m_bIncludeDescription == 1
                               ? "Insert Disk 1 Again to Continue."
                               : "Insert Blank Disk for VESK (.vsk) file.";
        if (MessageBox(text, "Vesk", MB_OKCANCEL) == IDCANCEL) {
            outcome = Outcome::Aborted;
        }
    }
    if (outcome == Outcome::Created) {
        if (engine.WriteDescription() != EngineResult::Ok) {
            outcome = Outcome::Failed;
        } else if (engine.m_bPromptEachPiece == 1) {
            FlushToDisk(engine.m_strDescriptionPath);
        }
    }
    GetMainFrame()->SetProgress(0);
    if (outcome != Outcome::Created) {
        // Without a description there is no archive to show; the pieces stay on disk.
        engine.m_nPieceCount = 0;
    }
    FillList();
    SetStatusText(outcome == Outcome::Created   ? kCreated
                  : outcome == Outcome::Aborted ? kDescriptionAborted
                                                : kError);
    RepaintMainWindow();
    if (outcome == Outcome::Failed) {
        AfxMessageBox("The description file could not be created. Check that the disk is in "
                      "its drive and can be written to, or choose another folder, and start "
                      "again.",
                      MB_OK);
    }
}
