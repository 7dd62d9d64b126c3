// The New command's answers to the questions of its pack run: the boxes
// and the folder picker, on the interface thread.
#include "app/VeskView.h"

#include "app/ProgressDisplay.h"
#include "dialogs/FolderDlg.h"
#include "dialogs/PathParts.h"
#include "engine/ArchiveEngine.h"
#include "engine/DecimalNumbers.h"
#include "framework/AfxMessageBox.h"
#include "framework/BackgroundStep.h"
#include "platform/Path.h"
#include "res/DialogIds.h"

#include <string>

namespace {

// "the description", "piece 2": what a question is about.
std::string WhatGoes(std::uint32_t piece) {
    // Piece 0 stands for the description, so real pieces count from 1; PickPackFolder reads the
    // number the same way for its window title.
    return piece == 0 ? std::string("the description") : "piece " + std::to_string(piece);
}

} // namespace

EngineResult CVeskView::RunStep(const std::function<EngineResult()>& work) {
    return RunEngineStep(work);
}

void CVeskView::QueryVolumes(const std::function<void()>& work) {
    // The mount table is read off the interface thread, as every question
    // about the volumes is here: the window goes on meanwhile.
    CBackgroundStep::Run(work);
}

// The run gets only two answers from here: a false from FlushStep is passed on as StopAsked.
engine::Flushed CVeskView::Flush(const std::string& path) {
    return FlushStep(path) ? engine::Flushed::Yes : engine::Flushed::StopAsked;
}

// True means go on; only Cancel gives false. The number is used for recovery disks alone: for a
// blank disk ConfirmBlankDisk counts from the engine's m_nPieceCount instead, so with 2 pieces
// counted it asks for Disk 3.
bool CVeskView::InsertDisk(engine::DiskRequest disk, std::uint32_t number) {
    switch (disk) {
    case engine::DiskRequest::RecoveryBlank:
        return MessageBox("Insert Recovery Disk " + std::to_string(number) + " of " +
                              std::to_string(m_nRecoveryDisks) + ".",
                          "Vesk", MB_OKCANCEL) != IDCANCEL;
    case engine::DiskRequest::Blank:
        return ConfirmBlankDisk() != FALSE;
    case engine::DiskRequest::Disk1Again:
        return MessageBox("Insert Disk 1 Again to Continue.", "Vesk", MB_OKCANCEL) != IDCANCEL;
    default:
        return MessageBox("Insert Blank Disk for VESK (.vsk) file.", "Vesk", MB_OKCANCEL) !=
               IDCANCEL;
    }
}

// Returns the folder to write to, or nullopt when the user cancels the picker. Each reason first
// shows its own box; after that the answer comes from PickPackFolder, except when a proposed
// folder is accepted with Yes.
std::optional<std::string> CVeskView::ChooseFolder(const engine::FolderQuestion& question) {
    using engine::FolderReason;
    CArchiveEngine& engine = GetEngine();
    // For a recovery disk the piece field holds the number of a recovery volume, so the disk kind
    // is tested before WhatGoes sees it: 2 then reads "recovery volume 2" and not "piece 2".
    const std::string what = question.disk == engine::DiskRequest::RecoveryBlank
                                 ? "recovery volume " + std::to_string(question.piece)
                                 : WhatGoes(question.piece);
    std::string folder;
    switch (question.reason) {
    case FolderReason::JustMounted:
        // Yes writes there; No lets the user choose, and Cancel in the picker ends the run.
        if (AfxMessageBox("Write " + what + " to " + question.proposed +
                              "?\nA disk was just mounted there. No lets you choose another "
                              "folder.",
                          MB_YESNO | MB_ICONQUESTION) == IDYES) {
            return question.proposed;
        }
        // The picker starts at the disk just mounted, not at question.folder, where the other
        // reasons start it.
        return PickPackFolder(question.piece, question.proposed, folder)
                   ? std::optional<std::string>(folder)
                   : std::nullopt;
    case FolderReason::NotThere:
        // This box has only OK, so it cannot end the run; the picker that follows is where the
        // user can cancel.
        AfxMessageBox(question.folder +
                          (question.why == engine::DiskPlace::Why::Gone
                               ? " is not there any more: its disk was taken out."
                               : " holds another disk now.") +
                          "\n\nChoose the folder where the disk for " + what +
                          " is mounted in the next window.",
                      MB_OK | MB_ICONINFORMATION);
        break;
    // Covers both clashes with a file that must survive: the source being packed, and, for any
    // reason other than WouldReplaceSource, the description. The box shows question.path, the full
    // name that clashes, while the picker below starts from question.folder.
    default:
        // Nothing was written there.
        AfxMessageBox(
            question.path +
                (question.reason == FolderReason::WouldReplaceSource
                     ? " would replace " + engine.m_strSourcePath + ", the file being packed."
                     : " would be written over the description " + engine.m_strDescriptionPath +
                           ".") +
                "\n\nChoose another folder for " + what + ".",
            MB_OK | MB_ICONEXCLAMATION);
        break;
    }
    return PickPackFolder(question.piece, question.folder, folder)
               ? std::optional<std::string>(folder)
               : std::nullopt;
}

// Sets folder only when it returns TRUE; after a Cancel the caller's string is as it was.
BOOL CVeskView::PickPackFolder(std::uint32_t piece, const std::string& start, std::string& folder) {
    CFolderDlg picker(FALSE, nullptr, nullptr,
                      OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLETEMPLATE, nullptr);
    // In the Win32 file dialog, a template given without OFN_EXPLORER replaces the whole dialog,
    // while with it the template is only added as a child. The flag therefore has to be cleared
    // for IDD_FOLDER to be the window itself.
    picker.m_ofn.Flags &= ~OFN_EXPLORER;
    picker.m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD_FOLDER);
    picker.m_ofn.lpstrTitle = piece == 0 ? std::string("Folder for the Description")
                                         : "Folder for Piece " + std::to_string(piece);
    picker.ProposeStartFolder(start);
    if (picker.DoModal() != IDOK) {
        return FALSE;
    }
    CPathParts parts;
    // The dialog hands back a path in lpstrFile; only its directory part is kept, since the run
    // names the files itself.
    parts.SetPath(picker.m_ofn.lpstrFile);
    folder = parts.m_strDirectory;
    return TRUE;
}
// The file asked about is the engine's m_strFailurePath, which must be set before the call.
// removeOnNo changes only the wording of what No does: nothing is removed here, the caller acts on
// the answer.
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

// The path and kind passed in are not used, as the question reads the path from the engine. Once
// all pieces are written, No costs only the description and the pieces stay, hence the inverted
// flag.
bool CVeskView::ReplaceFile(const std::string&, engine::PackFile, bool allPieces) {
    return AskReplaceExisting(allPieces ? FALSE : TRUE) != FALSE;
}

engine::RoomAnswer CVeskView::AfterNoRoom(const engine::RoomQuestion& question) {
    using engine::RoomAnswer;
    const std::string number = std::to_string(question.piece);
    // A nonzero neededFiles means that the disk is short of files, not of bytes; both texts below
    // then give file counts and leave the byte figures out.
    const bool files = question.neededFiles != 0;
    const std::string room =
        "room for " + (files ? engine::CountOf(question.freeFiles, "more file", "more files")
                             : engine::ByteCount(question.freeBytes));
    const std::string needed = files ? engine::CountOf(question.neededFiles, "file", "files") +
                                           " (folder entries and inodes)"
                                     : engine::ByteCount(question.neededBytes);
    // The room was looked at once for the whole archive, so changing a disk is no way out and
    // AnotherDisk is never returned from this branch.
    if (!question.eachDisk) {
        return AfxMessageBox(question.folder + " has " + room + ", but the archive needs " +
                                 needed +
                                 ".\n\nWrite it anyway? Yes writes it (for a file system that "
                                 "compresses, or reports its free space wrongly); No cancels "
                                 "packing: nothing was written.",
                             MB_YESNO | MB_ICONEXCLAMATION) == IDYES
                   ? RoomAnswer::WriteAnyway
                   : RoomAnswer::Cancel;
    }
    // Three answers are drawn from two Yes/No boxes: Yes to the first is AnotherDisk, and No leads
    // to the second, which decides between WriteAnyway and Cancel. Both open with this same
    // sentence, so the second can be understood by itself.
    const std::string said = "Disk " + number + " (" + question.folder + ") has " + room +
                             ", but piece " + number + " needs " + needed + ".";
    if (AfxMessageBox(said + "\n\nPut in another disk? Yes: put it in, then press Yes. No: "
                             "write the piece here anyway, or cancel.",
                      MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
        return RoomAnswer::AnotherDisk;
    }
    return AfxMessageBox(said + "\n\nWrite piece " + number +
                             " here anyway? Yes writes it (for a file system that compresses, or "
                             "reports its free space wrongly); No cancels packing.",
                         MB_YESNO | MB_ICONQUESTION) == IDYES
               ? RoomAnswer::WriteAnyway
               : RoomAnswer::Cancel;
}

// True means pack anyway. A file takes whole blocks on disk: 100 bytes count as 4,096 with
// clusters of that size, but occupy 65,536 where the blocks are that large, so room reckoned by
// clusters can fall short.
bool CVeskView::BlocksLargerThanClusters(const std::string& folder, std::uint64_t blockSize) {
    return AfxMessageBox(folder + " allocates in blocks of " + engine::ByteCount(blockSize) +
                             ", more than the cluster size of " +
                             engine::ByteCount(GetEngine().m_nClusterSize) +
                             ": the room kept for the description on disk 1 may be too small.\n\n"
                             "Pack anyway? To keep room by that size, Cancel and choose a "
                             "cluster size of " +
                             engine::WithThousands(blockSize) + " bytes.",
                         MB_OKCANCEL | MB_ICONEXCLAMATION) != IDCANCEL;
}

// Nothing is left to do here: OnFileNew shows the progress bar before it starts the run.
void CVeskView::PiecesStarting() {}

void CVeskView::AfterStep() {}

void CVeskView::PieceWritten(std::uint32_t, bool last) {
    if (last) {
        // The last piece sets the bar to its end outright, so it arrives there whatever the steps
        // of the earlier pieces added up to.
        GetProgress()->SetProgress(100);
    } else {
        StepPieceProgress();
    }
}

// Only tells the user and returns no answer, so the run cannot be cancelled from this box. One
// number names both disk and piece, as each disk holds one piece here.
void CVeskView::DiskFull(std::uint32_t piece, const std::string& folder) {
    const CArchiveEngine& engine = GetEngine();
    const std::string number = std::to_string(piece);
    // A removed disk may be put back, so that text allows the same one and adds the system's
    // reason; a full disk would only fill up again, so the other text asks for a different one.
    AfxMessageBox(engine.m_bDiskRemoved == 1
                      ? "Disk " + number + " (" + folder + ") went away while piece " + number +
                            " was written:\n" + engine.m_strFailureReason +
                            "\n\nWhat was written of it was given up. Put the disk in "
                            "again, or another: the piece is written whole there."
                      : "Disk " + number + " (" + folder + ") filled up while piece " + number +
                            " was written; what was written of it was removed.\n\nPut "
                            "in another disk: the piece is written whole there.",
                  MB_OK | MB_ICONEXCLAMATION);
}
