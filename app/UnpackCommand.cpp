// The Unpack command: join the pieces of the loaded archive into one file.
#include "app/VeskView.h"

#include "app/CopyProgress.h"
#include "app/ProgressDisplay.h"
#include "app/VeskDoc.h"
#include "dialogs/NextDiskDlg.h"
#include "engine/ChecksumFile.h"
#include "engine/StatusTexts.h"
#include "framework/AfxMessageBox.h"
#include "framework/BackgroundStep.h"
#include "framework/FileDialog.h"
#include "framework/WinDefs.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <cctype>
#include <cstdint>
#include <string>

namespace {

// The engine looks through the mount table and the removable volumes for the
// missing piece on a worker: the window goes on meanwhile.
std::string FindPieceOffInterfaceThread(const CArchiveEngine& engine) {
    return CBackgroundStep::Run([&engine] { return engine.FindPieceOnRemovableVolumes(); });
}

PieceSighting SightPieceOffInterfaceThread(const CArchiveEngine& engine) {
    return CBackgroundStep::Run([&engine] { return engine.SightPieceOnRemovableVolumes(); });
}

using UnpackResult = CVeskView::UnpackResult;

const char* ClosingText(UnpackResult result) {
    switch (result) {
    case UnpackResult::Unpacked:
        return engine::kArchiveUnpacked;
    case UnpackResult::Cancelled:
        return engine::kAbortedUnpacking;
    default:
        return engine::kErrorsUnpacking;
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
        return "The output file would replace the archive's description, its checksum file or "
               "one of its pieces. Choose another name or folder.";
    default:
        return nullptr;
    }
}

// A piece name as the next-disk dialog shows it: as it is where file names
// have case, in upper case where they have none.
std::string ShownPieceName(std::string name) {
    if (!platform::kFileNamesHaveCase) {
        for (char& c : name) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return name;
}

// Which file had a name, so that afterwards it shows whether another one took it.
struct FileAtName {
    explicit FileAtName(const std::string& path) {
        if (const auto identity = platform::IdentityOf(path)) {
            exists = true;
            device = identity->disk;
            inode = identity->index;
        }
    }
    bool operator==(const FileAtName&) const = default;

    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// What a run that stops now leaves at the output's name.
std::string WhatStays(const std::string& outputPath, bool earlier) {
    return earlier ? "the earlier " + platform::FileNameOf(outputPath) + " stays as it was."
                   : "nothing is written.";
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
    const std::string outputPath = dialog.GetPathName();
    // The save dialog asked before an existing file is replaced; the engine
    // replaces it only once the joined file is complete.
    engine.m_bReplaceExisting = 1;
    engine.m_bIgnoreLengths = 0;
    // Told before the join: a failure then cannot keep the earlier file.
    if (engine.OutputRoomForOneCopyOnly(outputPath) &&
        AfxMessageBox(platform::FolderOf(outputPath) + " has room for one copy only: the earlier " +
                          outputPath +
                          " goes first, before the pieces are joined, and is not kept if "
                          "unpacking fails.\n\nUnpack all the same?",
                      MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL) {
        SetStatusText("Unpack Vesk Archive Aborted");
        return;
    }
    engine.m_bJoinUnchecked = 0; // asked for each run that meets a checksum file it cannot use
    const FileAtName before(outputPath);

    IProgressDisplay* progress = GetProgress();
    SetStatusText("Unpacking Vesk Archive...");
    progress->ShowProgressBar();
    const CCopyProgress following(progress, engine);
    UnpackResult result = UnpackResult::Failed;
    std::string failure; // a file that failed, and what became of the output
    try {
        result = RunUnpack(outputPath);
    } catch (const platform::FileError& error) {
        // A full or removed disk, a damaged piece: the output being joined is
        // removed, and the status never claims success.
        result = UnpackResult::Failed;
        failure = error.Path() + "\n" + error.Reason() + "\n\n";
        const FileAtName now(outputPath);
        if (now.exists && now != before) {
            // Only the flush after the rename failed.
            failure += outputPath + " was joined, but it may not be on its disk yet. Do not "
                                    "take the disk out; unpack again to be sure.";
        } else {
            failure += !engine.m_removedEarlier.empty()
                           ? "Nothing was joined, and the earlier " + outputPath +
                                 " was removed, not kept: its disk had room for one copy only."
                       : before.exists ? "Nothing was joined: the earlier " + outputPath +
                                             " was kept as it was."
                                       : "Nothing was written: " + outputPath + " was not made.";
            failure += " Check the disks and the folder, and unpack again.";
        }
    }
    engine.m_bIgnoreLengths = 0;
    if (result != UnpackResult::Unpacked) {
        engine.AbandonRun(); // the joined part goes; an earlier output stays
    }
    if (failure.empty()) {
        progress->SetProgress(100);
    }
    progress->SetProgress(0);
    FillList();
    RepaintMainWindow();
    SetStatusText(ClosingText(result));
    if (!failure.empty()) {
        AfxMessageBox(failure, MB_OK | MB_ICONSTOP);
    }
    CVeskView::TellRemovedLeftovers(engine);
    if (result == UnpackResult::Unpacked && engine.m_bJoinUnchecked == 1) {
        AfxMessageBox(outputPath + " was joined without checking its pieces: " +
                          engine.m_checksumVerdict.path +
                          " cannot be used: " + engine.m_checksumVerdict.reason +
                          ".\nNothing proves that the pieces belong to this archive.",
                      MB_OK | MB_ICONEXCLAMATION);
    }
    engine.m_bJoinUnchecked = 0;
    if (result == UnpackResult::Unpacked && !engine.m_strUnlistedPiece.empty()) {
        const std::string& next = engine.m_strUnlistedPiece;
        AfxMessageBox(outputPath + " was unpacked, but " + platform::FileNameOf(next) +
                          " lies beside the last piece in " + platform::FolderOf(next) +
                          ".\nThe description may record too few pieces, so the file may be "
                          "missing its end. It was kept: check that it is complete.",
                      MB_OK | MB_ICONEXCLAMATION);
    }
}

CVeskView::UnpackResult CVeskView::RunUnpack(std::string outputPath) {
    RepaintMainWindow();
    CArchiveEngine& engine = GetEngine();
    IProgressDisplay* progress = GetProgress();
    m_pathParts.SetPath(outputPath);
    m_strUnpackPath = m_pathParts.m_strDirectory;
    // An earlier file that goes first for want of room is not kept.
    const bool earlier = platform::KindOfEntry(outputPath) != platform::EntryKind::Missing &&
                         !engine.OutputRoomForOneCopyOnly(outputPath);

    const auto stepPiece = [&] {
        for (std::int32_t i = 0; i < engine.m_nStepsPerPiece; ++i) {
            progress->StepProgress();
        }
    };

    // The folder the last attempt looked in ("" for the archive's own): a
    // piece joined in spite of its length is looked for there again.
    std::string attemptDir;
    const auto next = [&] {
        attemptDir = engine.m_strNextPieceDir;
        return RunEngineStep([&engine] { return engine.UnpackNextPiece(); });
    };
    // Opens the output and joins the first piece.
    EngineResult r =
        RunEngineStep([&engine, &outputPath] { return engine.BeginUnpack(outputPath); });
    if (r == EngineResult::NoMemory) {
        AfxMessageBox(engine::kNoMemory, MB_OK);
        return UnpackResult::Failed;
    }
    if (r == EngineResult::ChecksumFileUnusable) {
        // Nothing was created: the user says whether to go on without it.
        if (AfxMessageBox(engine.m_strFailurePath +
                              " cannot be used: " + engine.m_strFailureReason +
                              ". Join the pieces without checking them?",
                          MB_YESNO | MB_ICONQUESTION) != IDYES) {
            return UnpackResult::Cancelled;
        }
        engine.m_bJoinUnchecked = 1;
        r = RunEngineStep([&engine, &outputPath] { return engine.BeginUnpack(outputPath); });
        if (r == EngineResult::NoMemory) {
            AfxMessageBox(engine::kNoMemory, MB_OK);
            return UnpackResult::Failed;
        }
    }
    if (r == EngineResult::Finished) {
        return UnpackResult::Unpacked; // the only piece: the bar goes to its end at once
    }
    for (;;) {
        switch (r) {
        case EngineResult::NextPiece:
        case EngineResult::Finished:
            stepPiece();
            if (r == EngineResult::Finished) {
                return UnpackResult::Unpacked;
            }
            r = next();
            continue;
        case EngineResult::OpenFailed:
            if (engine.m_bPieceMissing == 0) {
                // The piece is there but cannot be read: say why, then let the
                // user point to another copy.
                AfxMessageBox(engine.m_strFailurePath + "\n" + engine.m_strFailureReason +
                                  "\n\nThe piece is there but cannot be read. Give the folder "
                                  "of another copy in the next window, or Cancel to stop.",
                              MB_OK | MB_ICONEXCLAMATION);
            }
            // A copy on a removable volume may be an older archive's piece of
            // the same name and length: it is only filled in, and joined once
            // the user presses OK. The volumes are looked through on a worker.
            engine.m_sighting = engine.m_bPieceMissing == 1 ? SightPieceOffInterfaceThread(engine)
                                                            : PieceSighting();
            if (AskNextDisk(engine.m_sighting.kind == PieceSighting::Kind::NotTaken
                                ? engine.m_sighting.folder
                                : std::string()) == IDCANCEL) {
                return UnpackResult::Cancelled;
            }
            r = next();
            continue;
        case EngineResult::PieceDamaged:
            // The output was cut back to where the piece began: another copy
            // of it is joined in its place.
            AfxMessageBox(engine.m_strFailurePath +
                              (engine.m_strFailureReason == engine::kPieceDoesNotMatch
                                   ? " " + engine.m_strFailureReason + "."
                                   : " is damaged.\n" + engine.m_strFailureReason) +
                              "\n\nIt was not joined. Give the folder of another copy of " +
                              platform::FileNameOf(engine.m_strFailurePath) +
                              " in the next window (another disk or folder), or Cancel to stop.",
                          MB_OK | MB_ICONEXCLAMATION);
            if (AskNextDisk({}) == IDCANCEL) {
                return UnpackResult::Cancelled;
            }
            r = next();
            continue;
        case EngineResult::JoinedFileDamaged:
            AfxMessageBox("The joined file does not match the checksum of the whole file in " +
                              engine::ChecksumFile::PathFor(engine.m_strDescriptionPath) +
                              ", though every piece matched its own: the checksum file "
                              "itself may be damaged.\n\n" +
                              (earlier ? "Nothing was joined: the earlier " + outputPath +
                                             " was kept as it was."
                                       : "Nothing was written: " + outputPath + " was not made."),
                          MB_OK | MB_ICONSTOP);
            return UnpackResult::Failed;
        case EngineResult::LengthMismatch:
            if (AfxMessageBox(engine.m_strFailureReason +
                                  "\n\nJoin it anyway? The joined file may then be damaged. No "
                                  "stops unpacking, and " +
                                  WhatStays(outputPath, earlier),
                              MB_YESNO | MB_ICONQUESTION) != IDYES) {
                return UnpackResult::Cancelled;
            }
            // One answer for this piece only.
            engine.m_bIgnoreLengths = 1;
            engine.m_strNextPieceDir = attemptDir;
            r = next();
            engine.m_bIgnoreLengths = 0;
            continue;
        case EngineResult::Stopped:
            // The user asked to stop: the run ends as at a Cancel, and the
            // output joined so far goes with the run.
            return UnpackResult::Cancelled;
        case EngineResult::NotAFile:
            AfxMessageBox(engine.m_strFailurePath + "\n" + engine.m_strFailureReason +
                              "\n\nNothing was written. Choose another name or folder for the "
                              "output.",
                          MB_OK | MB_ICONSTOP);
            return UnpackResult::Failed;
        case EngineResult::ArchiveBusy:
            AfxMessageBox(engine.m_strFailurePath + ": " + engine.m_strFailureReason +
                              ".\n\nNothing was written." +
                              (engine.ArchiveHeldByAnotherRun()
                                   ? " Wait until that run has ended, then unpack again."
                                   : ""),
                          MB_OK | MB_ICONSTOP);
            return UnpackResult::Failed;
        default:
            // The engine has shown its own message for an output it cannot create.
            if (const char* text = RefusalText(r)) {
                AfxMessageBox(text, MB_OK);
            }
            return UnpackResult::Failed;
        }
    }
}

int CVeskView::AskNextDisk(const std::string& found) {
    CArchiveEngine& engine = GetEngine();
    CNextDiskDlg dialog;
    const std::string piece = ShownPieceName(engine.m_pieces[engine.m_nPieceIndex]);
    dialog.m_strPieceName = piece;
    dialog.m_strPath = found.empty() ? m_strUnpackPath : found;
    // A disk put in while the dialog is open is looked at for the piece.
    dialog.m_findPiece = [&engine] { return FindPieceOffInterfaceThread(engine); };
    dialog.m_onFound = [&piece](const std::string& folder) {
        SetStatusText("Found " + piece + " on " + folder + ". Press OK to use it.");
    };
    if (!found.empty()) {
        SetStatusText("Found " + piece + " on " + found + ". Press OK to use it.");
    }
    const int answer = dialog.DoModal();
    SetStatusText("Unpacking Vesk Archive...");
    if (answer != IDOK) {
        return IDCANCEL;
    }
    engine.m_strNextPieceDir = dialog.m_strPath;
    m_strUnpackPath = dialog.m_strPath;
    return IDOK;
}
