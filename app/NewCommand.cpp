// The New command: one file split into pieces onto disks, then its description.
#include "app/VeskView.h"

#include "app/CopyProgress.h"
#include "app/ProgressDisplay.h"
#include "app/SettingsOwner.h"
#include "app/VeskDoc.h"
#include "app/VeskSettings.h"
#include "dialogs/ArchiveParamsDlg.h"
#include "dialogs/FolderDlg.h"
#include "dialogs/PathParts.h"
#include "engine/ChecksumFile.h"
#include "engine/DecimalNumbers.h"
#include "engine/Presets.h"
#include "engine/StatusTexts.h"
#include "framework/AfxMessageBox.h"
#include "framework/BackgroundStep.h"
#include "framework/DocTemplate.h"
#include "framework/FileDialog.h"
#include "platform/FileError.h"
#include "platform/MountedVolumes.h"
#include "platform/Path.h"
#include "res/DialogIds.h"

#include <cstdint>
#include <string>

namespace {

constexpr char kCreating[] = "Creating Vesk Archive...";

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
    case EngineResult::ChecksumsDoNotFit:
        return "At this disk size the checksum file, a line for each piece, cannot fit on the "
               "first disk beside the first piece and the description. Clear \"Include .VSK "
               "file\" to keep no room for them there, choose a larger disk size, or clear "
               "\"Write checksum file\" to write none (then nothing proves that a piece "
               "belongs to this archive).";
    default:
        return nullptr; // the source cannot be opened: the status alone tells it
    }
}

// What a run that stopped before its description leaves on the disk.
// Earlier files the run removed before writing over them, for room: they are not kept.
std::string EarlierFilesRemoved(const CArchiveEngine& engine) {
    const auto& removed = engine.m_removedEarlier;
    if (removed.empty()) {
        return {};
    }
    return (removed.size() == 1
                ? " The earlier " + removed.front() + " was"
                : " The earlier files " + removed.front() + " to " + removed.back() + " were") +
           " removed, not kept, before the new piece was written: the disk had room for one copy "
           "only.";
}

std::string WhatWasLeft(const CArchiveEngine& engine) {
    if (engine.m_nPieceCount == 0) {
        return "Nothing was written." + EarlierFilesRemoved(engine);
    }
    return (engine.m_nPieceCount == 1
                ? std::string("No description was written; the piece written so far stays on "
                              "its disk.")
                : "No description was written; the " + std::to_string(engine.m_nPieceCount) +
                      " pieces written so far stay on their disks.") +
           EarlierFilesRemoved(engine);
}

// What is written at the end: "the description", with the checksum file when there is one.
std::string DescriptionFiles(const CArchiveEngine& engine) {
    return engine.m_bWriteChecksums == 1 ? "the description and the checksum file"
                                         : "the description";
}

constexpr char kCheckTheDisk[] = "Check that the disk is in its drive, has room and can be "
                                 "written to, or choose another folder or a shorter name, and "
                                 "start again.";
constexpr char kMoveItAway[] = "Move it out of the way or choose another folder or name, and "
                               "start again.";

// A file the run could not write or read: its path, the system's reason, what
// this run left and what to do.
std::string FileFailureText(const std::string& path, const std::string& reason,
                            const std::string& left, const char* todo) {
    return path + "\n" + reason + "\n\n" + left + " " + todo;
}

// How a run that did not finish ends: the status it leaves (null: the status
// and the bar stay where the run stopped) and the box that says why (none
// without a text).
struct Ending {
    const char* status;
    std::string text;
    UINT style = MB_OK;
};

// A run BeginPack refused: nothing was created and nothing is left open.
Ending RefusalOf(EngineResult begun, const CArchiveEngine& engine) {
    if (const char* text = RefusalText(begun)) {
        return {engine::kErrorCreating, text};
    }
    switch (begun) {
    case EngineResult::ArchiveBusy:
        return {engine::kErrorCreating,
                engine.m_strFailurePath + ": " + engine.m_strFailureReason +
                    ".\n\nNothing was written." +
                    (engine.ArchiveHeldByAnotherRun()
                         ? " Wait until that run has ended, and start again."
                         : ""),
                MB_OK | MB_ICONSTOP};
    case EngineResult::NameNotInText:
        return {engine::kErrorCreating,
                "The name of the file to split cannot be kept in a text description: it is "
                "longer than 99 bytes or holds a line break. Clear \"Text Vesk Format\" to "
                "write the description in binary form."};
    case EngineResult::OpenFailed:
        return {engine::kErrorCreating,
                FileFailureText(engine.m_strFailurePath, engine.m_strFailureReason,
                                "The file to split cannot be read. Nothing was written.",
                                "Choose another file."),
                MB_OK | MB_ICONSTOP};
    case EngineResult::NotAFile:
        return {engine::kErrorCreating,
                FileFailureText(engine.m_strFailurePath, engine.m_strFailureReason,
                                "Nothing was written.",
                                "Move it out of the way or choose another folder or name."),
                MB_OK | MB_ICONSTOP};
    default:
        return {engine::kErrorCreating, ""};
    }
}

// A run that stopped at a piece, before its description: told before the
// engine forgets what it wrote.
Ending StopOf(EngineResult packed, const CArchiveEngine& engine) {
    const std::string left = WhatWasLeft(engine);
    switch (packed) {
    case EngineResult::NoMemory:
        return {nullptr, engine::kNoMemory};
    case EngineResult::UnexpectedEnd:
        // No description was written: the archive is not complete.
        return {engine::kErrorCreating, "End of file reached before expected."};
    case EngineResult::SourceChanged:
        return {engine::kErrorCreating,
                engine.m_strSourcePath +
                    "\nThe file changed while it was packed, so the pieces would hold neither "
                    "the old file nor the new one. " +
                    left + " Pack it again once nothing is writing to it any more.",
                MB_OK | MB_ICONSTOP};
    case EngineResult::CreateFailed:
    case EngineResult::NotAFile:
        return {engine::kErrorCreating,
                FileFailureText(engine.m_strFailurePath, engine.m_strFailureReason, left,
                                packed == EngineResult::NotAFile ? kMoveItAway : kCheckTheDisk),
                MB_OK | MB_ICONSTOP};
    default:
        return {engine::kArchiveAborted, ""};
    }
}

// The names of files beyond the new archive's count that the run left alone.
void WarnStrayPieces(const CArchiveEngine& engine) {
    const CArchiveEngine::NameList& strays = engine.m_strayPieces;
    if (strays.empty()) {
        return;
    }
    constexpr std::size_t kShown = 10;
    std::string names;
    for (std::size_t i = 0; i < strays.size() && i < kShown; ++i) {
        names += "\n    " + strays[i];
    }
    if (strays.size() > kShown) {
        names += "\n    and " + std::to_string(strays.size() - kShown) + " more";
    }
    AfxMessageBox(
        platform::FolderOf(engine.m_strDescriptionPath) +
            " holds files named like pieces beyond the last piece of this archive:" + names +
            "\nThey are not part of it and were left as they were. Move them away "
            "if they belong to no other archive, so that they are never taken for "
            "its pieces.",
        MB_OK | MB_ICONEXCLAMATION);
}

// Ends a run that did not finish, then says why.
void EndRun(CVeskView& view, const Ending& ending) {
    view.EndUnfinishedPack(ending.status);
    if (!ending.text.empty()) {
        AfxMessageBox(ending.text, ending.style);
    }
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
    if (!BeginPackRun()) {
        return;
    }
    CArchiveEngine& engine = GetEngine();
    bool allPieces = false; // every piece is written: only the description is left
    try {
        if (!PackPieces()) {
            return;
        }
        GetProgress()->SetProgress(100);
        allPieces = true;
        FinishPack();
        // The pieces are on their disks: the title names them however it ended.
        GetDocument()->SetTitle(engine.m_strDescriptionName);
        WarnStrayPieces(engine);
        CVeskView::TellRemovedLeftovers(engine);
    } catch (const platform::FileError& error) {
        // A full or removed disk: the piece or description in progress is
        // removed, nothing stays open and nothing claims success.
        const std::string left = WhatWasLeft(engine);
        EndUnfinishedPack(engine::kErrorCreating);
        if (allPieces) {
            GetDocument()->SetTitle(engine.m_strDescriptionName);
        }
        AfxMessageBox(FileFailureText(error.Path(), error.Reason(), left, kCheckTheDisk),
                      MB_OK | MB_ICONSTOP);
        WarnStrayPieces(engine);
        CVeskView::TellRemovedLeftovers(engine);
    }
}

BOOL CVeskView::BeginPackRun() {
    CArchiveEngine& engine = GetEngine();
    // Files in the way are asked about when the run reaches the first of them.
    engine.m_bReplaceExisting = 0;
    const EngineResult begun = engine.BeginPack(engine.m_strSourcePath, engine.m_strSourceName,
                                                engine.m_strDescriptionPath,
                                                engine.m_strDescriptionName, engine.m_nPieceSize);
    if (begun != EngineResult::Ok) {
        // The archive shown before is gone from the engine.
        EndRun(*this, RefusalOf(begun, engine));
        return FALSE;
    }
    return TRUE;
}

BOOL CVeskView::PackPieces() {
    CArchiveEngine& engine = GetEngine();
    const bool eachDisk = engine.m_bPromptEachPiece == 1;
    // Room is looked at before each piece with prompting, else once for the archive.
    engine.m_bCheckFreeSpace = 1;
    if (eachDisk && !AskForDisk()) {
        EndUnfinishedPack(engine::kArchiveAborted);
        return FALSE;
    }
    if (!WarnAboutBlockSize()) {
        EndUnfinishedPack(engine::kArchiveAborted);
        return FALSE;
    }
    const auto ended = [&] {
        EndUnfinishedPack(engine::kArchiveAborted);
        WarnStrayPieces(engine);
        return FALSE;
    };
    for (;;) {
        const EngineResult packed = RunEngineStep([&engine] { return engine.PackNextPiece(); });
        if ((packed == EngineResult::Finished || packed == EngineResult::NextPiece) &&
            engine.m_nPieceCount == 1) {
            // Disk 1 is known by its piece: the description may come back to it.
            // The mount table is read off the interface thread, as every
            // question about the volumes is here.
            const std::string folder = engine.CurrentPackDir();
            CBackgroundStep::Run([this, &folder] { m_disk1.RememberPlace(folder); });
        }
        if (packed == EngineResult::Finished) {
            return TRUE;
        }
        if (packed == EngineResult::NextPiece) {
            StepPieceProgress();
            // The user takes the disk out right after the prompt: what was
            // written must be on it by then.
            if (eachDisk &&
                (!FlushStep(engine.PackPiecePath(engine.m_nPieceCount)) || !AskForDisk())) {
                return ended();
            }
            continue;
        }
        if (packed == EngineResult::NoRoom) {
            if (!ChooseAfterNoRoom()) {
                return ended();
            }
            continue;
        }
        if (packed == EngineResult::DiskFull) {
            // With prompting only: the partial piece is gone, the source back
            // at its start; the piece is written whole on another disk.
            const std::string number = std::to_string(engine.m_nPieceCount + 1);
            AfxMessageBox(engine.m_bDiskRemoved == 1
                              ? "Disk " + number + " (" + engine.CurrentPackDir() +
                                    ") went away while piece " + number + " was written:\n" +
                                    engine.m_strFailureReason +
                                    "\n\nWhat was written of it was given up. Put the disk in "
                                    "again, or another: the piece is written whole there."
                              : "Disk " + number + " (" + engine.CurrentPackDir() +
                                    ") filled up while piece " + number +
                                    " was written; what was written of it was removed.\n\nPut "
                                    "in another disk: the piece is written whole there.",
                          MB_OK | MB_ICONEXCLAMATION);
            if (!AskForDisk()) {
                return ended();
            }
            continue;
        }
        if (eachDisk && (packed == EngineResult::OverwritesSource ||
                         packed == EngineResult::DescriptionIsPiece)) {
            // Only at a folder found for the next piece: nothing was written there.
            const std::string path = engine.PackPiecePath(engine.m_nPieceCount + 1);
            AfxMessageBox(
                path +
                    (packed == EngineResult::OverwritesSource
                         ? " would replace " + engine.m_strSourcePath + ", the file being packed."
                         : " would be written over the description " + engine.m_strDescriptionPath +
                               ".") +
                    "\n\nChoose another folder for piece " +
                    std::to_string(engine.m_nPieceCount + 1) + ".",
                MB_OK | MB_ICONEXCLAMATION);
            std::string folder;
            if (!PickPackFolder(engine.m_nPieceCount + 1, engine.CurrentPackDir(), folder)) {
                return ended();
            }
            engine.m_strNextPackDir = folder;
            continue;
        }
        if (packed == EngineResult::Stopped) {
            // Asked to stop while a piece was written: it is given up, as at a
            // Cancel; the pieces written before it stay.
            EndUnfinishedPack(engine::kArchiveAborted);
            WarnStrayPieces(engine);
            return FALSE;
        }
        if (packed == EngineResult::ReplacesFile) {
            if (AskReplaceExisting(TRUE)) {
                engine.m_bReplaceExisting = 1; // once per run: Yes covers the rest
                continue;
            }
            // What this run wrote goes; the files in the way stay as they are.
            engine.RemoveWrittenPieces();
            EndUnfinishedPack(engine::kArchiveAborted);
            return FALSE;
        }
        EndRun(*this, StopOf(packed, engine));
        WarnStrayPieces(engine);
        return FALSE;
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
    }
    if (dialog.DoModal() != IDOK) {
        return FALSE;
    }
    if (owner != nullptr) {
        // The check box opens as it was left the last time.
        owner->Settings().m_bWriteChecksums = dialog.m_bWriteChecksums != 0 ? 1 : 0;
        owner->Settings().WriteChecksumChoice();
    }
    SetStatusText(kCreating);
    CArchiveEngine& engine = GetEngine();
    engine.m_bPromptEachPiece = dialog.m_bPromptEachFile;

    std::uint32_t pieceSize = CArchiveEngine::kFloppyDiskSize;
    if (dialog.m_nDiskChoice == DiskChoice::Zip) {
        pieceSize = CArchiveEngine::kZipDiskSize;
    } else if (dialog.m_nDiskChoice == DiskChoice::UserDefined) {
        const std::uint64_t count = engine::ReadLeadingDigits(dialog.m_strSize);
        if (count == 0) {
            AfxMessageBox("You did not specify a size for the vesk file.\n", MB_OK);
            return FALSE;
        }
        const std::uint64_t unit = dialog.m_nSizeUnit == 1   ? 1024
                                   : dialog.m_nSizeUnit == 2 ? 1048576
                                                             : 1;
        // Compared before multiplying, so that no count wraps to a small size.
        if (count > UINT32_MAX / unit) {
            if (AfxMessageBox("The maximum vesk file size is 4,294,967,295 bytes./nVesk file "
                              "size has been reset.",
                              MB_OKCANCEL) == IDCANCEL) {
                return FALSE;
            }
            pieceSize = UINT32_MAX;
        } else {
            pieceSize = static_cast<std::uint32_t>(count * unit);
        }
    }
    engine.m_nPieceSize = pieceSize;

    if (dialog.m_nClusterChoice == ClusterChoice::UserDefined) {
        const std::uint32_t cluster = engine::ReadNumberAsStrtoul(dialog.m_strClusterSize);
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
        engine.m_nClusterSize =
            engine::PresetOrFirst(engine::kClusterPresets, dialog.m_nClusterPreset);
    }
    engine.m_nFormat =
        dialog.m_bTextFormat == 1 ? DescriptionFormat::Text : DescriptionFormat::Binary;
    engine.m_bIncludeDescription = dialog.m_bInclude != 0 ? 1 : 0;
    engine.m_bWriteChecksums = dialog.m_bWriteChecksums != 0 ? 1 : 0;
    return TRUE;
}

BOOL CVeskView::AskForDisk() {
    CArchiveEngine& engine = GetEngine();
    const std::string folder = engine.CurrentPackDir();
    CBackgroundStep::Run([this, &folder] { m_diskPlace.Remember(folder); });
    if (!ConfirmBlankDisk()) {
        return FALSE;
    }
    return FindPackDisk(m_diskPlace, engine.m_nPieceCount + 1);
}

BOOL CVeskView::FindPackDisk(const engine::DiskPlace& place, std::uint32_t piece) {
    CArchiveEngine& engine = GetEngine();
    const engine::DiskPlace::Found found = CBackgroundStep::Run([&place] { return place.Find(); });
    const std::string what =
        piece == 0 ? std::string("the description") : "piece " + std::to_string(piece);
    std::string folder = found.folder;
    if (found.finding == engine::DiskPlace::Finding::Same) {
        if (piece == 0) {
            engine.m_strNextPackDir = folder; // it may not be where the pieces went last
        }
        return TRUE;
    }
    if (found.finding == engine::DiskPlace::Finding::Propose) {
        // Yes writes there; No lets the user choose, and Cancel in the picker ends the run.
        if (AfxMessageBox("Write " + what + " to " + folder +
                              "?\nA disk was just mounted there. No lets you choose another "
                              "folder.",
                          MB_YESNO | MB_ICONQUESTION) != IDYES &&
            !PickPackFolder(piece, folder, folder)) {
            return FALSE;
        }
    } else {
        AfxMessageBox(place.Folder() +
                          (found.why == engine::DiskPlace::Why::Gone
                               ? " is not there any more: its disk was taken out."
                               : " holds another disk now.") +
                          "\n\nChoose the folder where the disk for " + what +
                          " is mounted in the next window.",
                      MB_OK | MB_ICONINFORMATION);
        if (!PickPackFolder(piece, place.Folder(), folder)) {
            return FALSE;
        }
    }
    if (!platform::IsSameFile(folder, engine.CurrentPackDir())) {
        // Another disk: what is in the way there is asked about again.
        engine.m_bReplaceExisting = 0;
    }
    engine.m_strNextPackDir = folder;
    return TRUE;
}

BOOL CVeskView::PickPackFolder(std::uint32_t piece, const std::string& start, std::string& folder) {
    CFolderDlg picker(FALSE, nullptr, nullptr,
                      OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLETEMPLATE, nullptr);
    picker.m_ofn.Flags &= ~OFN_EXPLORER;
    picker.m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD_FOLDER);
    picker.m_ofn.lpstrTitle = piece == 0 ? std::string("Folder for the Description")
                                         : "Folder for Piece " + std::to_string(piece);
    picker.ProposeStartFolder(start);
    if (picker.DoModal() != IDOK) {
        return FALSE;
    }
    CPathParts parts;
    parts.SetPath(picker.m_ofn.lpstrFile);
    folder = parts.m_strDirectory;
    return TRUE;
}

BOOL CVeskView::ChooseAfterNoRoom() {
    CArchiveEngine& engine = GetEngine();
    const std::string number = std::to_string(engine.m_nPieceCount + 1);
    const std::string& folder = engine.m_strFailurePath;
    const bool files = engine.m_nNeededFiles != 0;
    const std::string room = files ? "room for " + std::to_string(engine.m_nFreeFiles) +
                                         (engine.m_nFreeFiles == 1 ? " more file" : " more files")
                                   : "room for " + engine::ByteCount(engine.m_nFreeBytes);
    const std::string needed = files ? std::to_string(engine.m_nNeededFiles) +
                                           (engine.m_nNeededFiles == 1 ? " file" : " files") +
                                           " (folder entries and inodes)"
                                     : engine::ByteCount(engine.m_nNeededBytes);
    if (engine.m_bPromptEachPiece != 1) {
        if (AfxMessageBox(folder + " has " + room + ", but the archive needs " + needed +
                              ".\n\nWrite it anyway? Yes writes it (for a file system that "
                              "compresses, or reports its free space wrongly); No cancels "
                              "packing: nothing was written.",
                          MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
            return FALSE;
        }
        engine.m_bIgnoreFreeSpace = 1;
        return TRUE;
    }
    const std::string said = "Disk " + number + " (" + folder + ") has " + room + ", but piece " +
                             number + " needs " + needed + ".";
    engine::DiskPlace place;
    const std::string here = engine.CurrentPackDir();
    CBackgroundStep::Run([&place, &here] { place.Remember(here); });
    if (AfxMessageBox(said + "\n\nPut in another disk? Yes: put it in, then press Yes. No: "
                             "write the piece here anyway, or cancel.",
                      MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
        return FindPackDisk(place, engine.m_nPieceCount + 1);
    }
    if (AfxMessageBox(said + "\n\nWrite piece " + number +
                          " here anyway? Yes writes it (for a file system that compresses, or "
                          "reports its free space wrongly); No cancels packing.",
                      MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return FALSE;
    }
    engine.m_bIgnoreFreeSpace = 1;
    return TRUE;
}

BOOL CVeskView::WarnAboutBlockSize() {
    CArchiveEngine& engine = GetEngine();
    if (engine.m_bIncludeDescription != 1) {
        return TRUE;
    }
    const std::string folder = engine.CurrentPackDir();
    // A volume may be slow to answer (a dead network mount): asked off the
    // interface thread, the window goes on meanwhile.
    const auto space =
        CBackgroundStep::Run([&folder] { return platform::MountedVolumes::SpaceAt(folder); });
    if (!space || space->blockSize <= engine.m_nClusterSize) {
        return TRUE;
    }
    // A folder on a fixed disk is no disk of the archive: the pieces are
    // copied from there to disks whose blocks are not known here.
    const auto volume =
        CBackgroundStep::Run([&folder] { return platform::MountedVolumes::Holding(folder); });
    if (!volume || !volume->removable) {
        return TRUE;
    }
    return AfxMessageBox(folder + " allocates in blocks of " + engine::ByteCount(space->blockSize) +
                             ", more than the cluster size of " +
                             engine::ByteCount(engine.m_nClusterSize) +
                             ": the room kept for the description on disk 1 may be too small.\n\n"
                             "Pack anyway? To keep room by that size, Cancel and choose a "
                             "cluster size of " +
                             engine::WithThousands(space->blockSize) + " bytes.",
                         MB_OKCANCEL | MB_ICONEXCLAMATION) != IDCANCEL;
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

void CVeskView::FinishPack() {
    CArchiveEngine& engine = GetEngine();
    enum class Outcome {
        Created,
        Aborted,
        Stopped,
        Failed,
        NoRoom,
        Unflushed
    } outcome = Outcome::Created;
    if (engine.m_bPromptEachPiece == 1) {
        if (!FlushStep(engine.PackPiecePath(engine.m_nPieceCount))) {
            outcome = Outcome::Stopped;
        } else {
            const bool disk1 = engine.m_bIncludeDescription == 1;
            const char* text = disk1 ? "Insert Disk 1 Again to Continue."
                                     : "Insert Blank Disk for VESK (.vsk) file.";
            // Disk 1 is known by its piece; a blank disk goes where the last piece went.
            engine::DiskPlace place = disk1 ? m_disk1 : engine::DiskPlace();
            const std::string last = engine.CurrentPackDir();
            CBackgroundStep::Run([&place, &last, disk1] {
                if (disk1) {
                    place.WatchFromNow();
                } else {
                    place.Remember(last);
                }
            });
            if (MessageBox(text, "Vesk", MB_OKCANCEL) == IDCANCEL || !FindPackDisk(place, 0)) {
                outcome = Outcome::Aborted;
            }
        }
    }
    std::string unflushed;
    if (outcome == Outcome::Created) {
        EngineResult written = RunEngineStep([&engine] { return engine.WriteDescription(); });
        if (written == EngineResult::ReplacesFile) {
            // An earlier archive's description or checksum file on this disk.
            if (AskReplaceExisting(FALSE)) {
                engine.m_bReplaceExisting = 1;
                written = RunEngineStep([&engine] { return engine.WriteDescription(); });
            } else {
                outcome = Outcome::Aborted;
            }
        }
        while (outcome == Outcome::Created && written == EngineResult::DiskFull) {
            // No room (or no disk) for the description or the checksum file:
            // neither is left there, and both go together onto another disk.
            if (engine.m_bPromptEachPiece != 1 || !AskDescriptionDisk()) {
                outcome = engine.m_bPromptEachPiece == 1 ? Outcome::Aborted : Outcome::NoRoom;
                break;
            }
            written = RunEngineStep([&engine] { return engine.WriteDescription(); });
            if (written == EngineResult::ReplacesFile) {
                if (!AskReplaceExisting(FALSE)) {
                    outcome = Outcome::Aborted;
                    break;
                }
                engine.m_bReplaceExisting = 1;
                written = RunEngineStep([&engine] { return engine.WriteDescription(); });
            }
        }
        if (outcome == Outcome::Created && written != EngineResult::Ok) {
            outcome = Outcome::Failed;
        } else if (outcome == Outcome::Created && engine.m_bPromptEachPiece == 1) {
            try {
                // The archive is complete: a stop asked for meanwhile changes nothing.
                FlushStep(engine.m_strDescriptionPath);
                if (engine.m_bWriteChecksums == 1) {
                    FlushStep(engine::ChecksumFile::PathFor(engine.m_strDescriptionPath));
                }
            } catch (const platform::FileError& error) {
                outcome = Outcome::Unflushed;
                unflushed = error.Path() + "\n" + error.Reason();
            }
        }
    }
    GetProgress()->SetProgress(0);
    if (outcome != Outcome::Created) {
        // Without a description there is no archive to show; the pieces stay on disk.
        engine.AbandonRun();
        engine.m_nPieceCount = 0;
        engine.m_pieces.clear();
        m_bArchiveLoaded = 0;
    }
    FillList();
    SetStatusText(outcome == Outcome::Created   ? engine::kArchiveCreated
                  : outcome == Outcome::Aborted ? engine::kNewArchiveAborted
                  : outcome == Outcome::Stopped ? engine::kArchiveAborted
                                                : engine::kErrorCreating);
    RepaintMainWindow();
    if (outcome == Outcome::Failed) {
        // The checksum file takes its name first: when it fails, neither is there.
        const bool checksums =
            engine.m_strFailurePath == engine::ChecksumFile::PathFor(engine.m_strDescriptionPath);
        AfxMessageBox(std::string(checksums ? "The checksum file could not be created, so no "
                                              "description was written.\n"
                                            : "The description file could not be created.\n") +
                          engine.m_strFailurePath + "\n" + engine.m_strFailureReason +
                          "\n\nThe pieces are written, but without their description they "
                          "cannot be unpacked. " +
                          kCheckTheDisk,
                      MB_OK | MB_ICONSTOP);
    } else if (outcome == Outcome::NoRoom) {
        AfxMessageBox(engine.m_strFailurePath + "\n" + engine.m_strFailureReason + "\n\n" +
                          platform::FolderOf(engine.m_strFailurePath) + " has no room for " +
                          DescriptionFiles(engine) +
                          "; nothing of them was left there. The pieces are kept, but they "
                          "cannot be unpacked without it: free some room and pack again, or "
                          "pack with a prompt for each disk to give it a disk of its own." +
                          EarlierFilesRemoved(engine),
                      MB_OK | MB_ICONSTOP);
    } else if (outcome == Outcome::Unflushed) {
        AfxMessageBox(unflushed +
                          "\n\nThe description was written but may not be on its disk yet. Do "
                          "not take the disk out; check it, or start again.",
                      MB_OK | MB_ICONSTOP);
    }
}

BOOL CVeskView::AskDescriptionDisk() {
    CArchiveEngine& engine = GetEngine();
    const std::string folder = platform::FolderOf(engine.m_strFailurePath);
    AfxMessageBox(
        engine.m_strFailurePath + "\n" + engine.m_strFailureReason + "\n\n" +
            (engine.m_bDiskRemoved == 1
                 ? "The disk went away before " + DescriptionFiles(engine) + " were written"
                 : folder + " has no room for " + DescriptionFiles(engine)) +
            "; nothing of them was left there. Put in another disk for " +
            (engine.m_bWriteChecksums == 1 ? "both." : "it."),
        MB_OK | MB_ICONEXCLAMATION);
    engine::DiskPlace place;
    place.Remember(folder);
    if (MessageBox("Insert Blank Disk for VESK (.vsk) file.", "Vesk", MB_OKCANCEL) == IDCANCEL ||
        !FindPackDisk(place, 0)) {
        return FALSE;
    }
    return TRUE;
}

BOOL CVeskView::AskReplaceExisting(BOOL removeOnNo) {
    const std::string& path = GetEngine().m_strFailurePath;
    const std::string text = platform::FileNameOf(path) + " already exists in " +
                             platform::FolderOf(path) +
                             ".\nReplace it? Yes replaces it and any other file of this archive "
                             "in the way; No stops and " +
                             (removeOnNo ? "removes what this run wrote."
                                         : "writes no description: the pieces stay on their "
                                           "disks, and cannot be unpacked without it.");
    return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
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
