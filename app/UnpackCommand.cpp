// The Unpack command: join the pieces of the loaded archive into one file.
#include "app/VeskView.h"

#include "app/VeskDoc.h"
#include "dialogs/NextDiskDlg.h"
#include "framework/AfxMessageBox.h"
#include "framework/FileDialog.h"
#include "framework/WinDefs.h"
#include "platform/FileError.h"
#include "shell/MainFrame.h"

#include <cctype>
#include <cstdint>
#include <string>

namespace {

// What RunUnpack returns.
constexpr int kUnpacked = 0;
constexpr int kCancelled = 1;
constexpr int kFailed = 2;

const char* ClosingText(int nResult) {
    switch (nResult) {
    case kUnpacked:
        return "Vesk Archive Unpacked";
    case kCancelled:
        return "Aborted Unpacking Vesk Archive";
    default:
        return "Errors Unpacking Vesk Archive";
    }
}

// The name proposed for the output: the stored name comes from the file, so
// only its last component is used, never a directory of it.
std::string ProposedName(const std::string& storedName) {
    const std::size_t sep = storedName.find_last_of("/\\");
    std::string name = sep == std::string::npos ? storedName : storedName.substr(sep + 1);
    if (name == "." || name == "..") {
        name.clear();
    }
    return name;
}

// What the user is told when the engine refuses to start or to go on.
const char* RefusalText(EngineResult result) {
    switch (result) {
    case EngineResult::NoPieces:
        return "This archive records no pieces: there is nothing to unpack.";
    case EngineResult::OverwritesArchive:
        return "The output file would replace the archive's description or one of its "
               "pieces. Choose another name or folder.";
    default:
        return nullptr;
    }
}

std::string UpperCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace

void CVeskView::OnFileUnpack() {
    CArchiveEngine& engine = GetEngine();
    const std::string proposed = ProposedName(engine.m_strStoredName);
    CFileDialog dialog(FALSE, nullptr, proposed.c_str(), OFN_OVERWRITEPROMPT,
                       "All Files (*.*)|*.*||");
    dialog.m_ofn.lpstrTitle = "Unpack File";
    if (dialog.DoModal() != IDOK) {
        SetStatusText("Unpack Vesk Archive Aborted");
        return;
    }
    CMainFrame* frame = GetMainFrame();
    SetStatusText("Unpacking Vesk Archive...");
    frame->ShowProgressBar();
    int result = kFailed;
    try {
        result = RunUnpack(dialog.GetPathName());
    } catch (const platform::FileError&) {
        // A full or removed disk: the output is closed as far as it goes, the
        // status never claims success, and the command's caller tells the user
        // which file failed and why.
        for (platform::File* file : {&engine.m_fileIn, &engine.m_fileOut}) {
            try {
                file->Close();
            } catch (const platform::FileError&) {
            }
        }
        frame->SetProgress(0);
        FillList();
        RepaintMainWindow();
        SetStatusText(ClosingText(kFailed));
        throw;
    }
    frame->SetProgress(100);
    frame->SetProgress(0);
    FillList();
    RepaintMainWindow();
    SetStatusText(ClosingText(result));
}

int CVeskView::RunUnpack(std::string outputPath) {
    RepaintMainWindow();
    CArchiveEngine& engine = GetEngine();
    CMainFrame* frame = GetMainFrame();
    m_pathParts.SetPath(outputPath);
    m_strUnpackPath = m_pathParts.m_strDirectory;

    const auto stepPiece = [&] {
        for (std::int32_t i = 0; i < engine.m_nStepsPerPiece; ++i) {
            frame->StepProgress();
        }
    };

    bool bAsked = false;
    const EngineResult begun = engine.BeginUnpack(outputPath);
    switch (begun) {
    case EngineResult::NoMemory:
        AfxMessageBox("Unable to allocate memory.  Lower maximum memory to allocate in settings.",
                      MB_OK);
        return kFailed;
    case EngineResult::Finished:
        return kUnpacked;
    case EngineResult::OpenFailed:
        if (AskNextDisk() == IDCANCEL) {
            return kCancelled;
        }
        bAsked = true;
        break;
    case EngineResult::NextPiece:
        break;
    default:
        // The engine has shown its own message for an output it cannot create.
        if (const char* text = RefusalText(begun)) {
            AfxMessageBox(text, MB_OK);
        }
        return kFailed;
    }
    if (!bAsked) {
        stepPiece();
    }

    for (;;) {
        const EngineResult r = engine.UnpackNextPiece();
        if (r == EngineResult::NextPiece || r == EngineResult::Finished) {
            stepPiece();
            if (r == EngineResult::Finished) {
                return kUnpacked;
            }
            continue;
        }
        if (r == EngineResult::OpenFailed) {
            if (AskNextDisk() == IDCANCEL) {
                return kCancelled;
            }
            continue;
        }
        if (const char* text = RefusalText(r)) {
            AfxMessageBox(text, MB_OK);
        }
        return kFailed;
    }
}

int CVeskView::AskNextDisk() {
    CArchiveEngine& engine = GetEngine();
    CNextDiskDlg dialog;
    dialog.m_strPieceName = UpperCase(engine.m_pieces[engine.m_nPieceIndex]);
    dialog.m_strPath = m_strUnpackPath;
    if (dialog.DoModal() != IDOK) {
        return IDCANCEL;
    }
    engine.m_strNextPieceDir = dialog.m_strPath;
    m_strUnpackPath = dialog.m_strPath;
    return IDOK;
}
