// How the New command's pack run ended, in the window's words: the status
// text, the list, the title and the boxes that say why.
#include "app/VeskView.h"

#include "app/VeskDoc.h"
#include "engine/ArchiveEngine.h"
#include "engine/ChecksumFile.h"
#include "engine/PackQuestions.h"
#include "engine/StatusTexts.h"
#include "framework/AfxMessageBox.h"
#include "platform/Path.h"

#include <string>

namespace {

using engine::PackStop;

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
    case EngineResult::NotAFile:
        return {engine::kErrorCreating,
                FileFailureText(engine.m_strFailurePath, engine.m_strFailureReason,
                                begun == EngineResult::OpenFailed
                                    ? "The file to split cannot be read. Nothing was written."
                                    : "Nothing was written.",
                                begun == EngineResult::OpenFailed
                                    ? "Choose another file."
                                    : "Move it out of the way or choose another folder or name."),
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

// Ends a run that did not finish, then says why.
void EndRun(CVeskView& view, const Ending& ending) {
    view.EndUnfinishedPack(ending.status);
    if (!ending.text.empty()) {
        AfxMessageBox(ending.text, ending.style);
    }
}

} // namespace

void CVeskView::Ended(const engine::PackEnding& ending) {
    CArchiveEngine& engine = GetEngine();
    switch (ending.stop) {
    case PackStop::Refused:
        // The archive shown before is gone from the engine.
        EndRun(*this, RefusalOf(ending.result, engine));
        return;
    case PackStop::CancelledAtFirstDisk:
    case PackStop::CancelledAtReplace:
        EndUnfinishedPack(engine::kArchiveAborted);
        return;
    case PackStop::Failed:
        EndRun(*this, StopOf(ending.result, engine));
        WarnStrayPieces();
        return;
    case PackStop::FileFailure:
        EndAtFileFailure(ending);
        return;
    default:
        break;
    }
    if (ending.allPieces) {
        FinishPack(ending);
        return;
    }
    // A Cancel at a question, or a stop asked for while a piece was written:
    // the piece in progress is given up; the pieces written before it stay.
    EndUnfinishedPack(engine::kArchiveAborted);
    WarnStrayPieces();
}

void CVeskView::EndAtFileFailure(const engine::PackEnding& ending) {
    // A full or removed disk: the piece or description in progress is
    // removed, nothing stays open and nothing claims success.
    CArchiveEngine& engine = GetEngine();
    const std::string left = WhatWasLeft(engine);
    EndUnfinishedPack(engine::kErrorCreating);
    if (ending.allPieces) {
        GetDocument()->SetTitle(engine.m_strDescriptionName);
    }
    AfxMessageBox(FileFailureText(ending.path, ending.reason, left, kCheckTheDisk),
                  MB_OK | MB_ICONSTOP);
    WarnStrayPieces();
    CVeskView::TellRemovedLeftovers(engine);
}

void CVeskView::TellDescriptionFailure(const engine::PackEnding& ending) {
    const CArchiveEngine& engine = GetEngine();
    if (ending.stop == PackStop::DescriptionFailed) {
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
    } else if (ending.stop == PackStop::DescriptionNoRoom) {
        AfxMessageBox(engine.m_strFailurePath + "\n" + engine.m_strFailureReason + "\n\n" +
                          platform::FolderOf(engine.m_strFailurePath) + " has no room for " +
                          DescriptionFiles(engine) +
                          "; nothing of them was left there. The pieces are kept, but they "
                          "cannot be unpacked without it: free some room and pack again, or "
                          "pack with a prompt for each disk to give it a disk of its own." +
                          EarlierFilesRemoved(engine),
                      MB_OK | MB_ICONSTOP);
    } else if (ending.stop == PackStop::CancelledAtRecoveryDisk) {
        AfxMessageBox("The archive is complete on its disks, but without recovery disk " +
                          std::to_string(ending.recoveryDisk) +
                          " and those after it: a lost disk cannot be rebuilt from them.",
                      MB_OK | MB_ICONEXCLAMATION);
    } else if (ending.stop == PackStop::RecoveryFailed) {
        AfxMessageBox(
            ending.path + "\n" + ending.reason +
                "\n\nThe archive is complete, but its recovery data " +
                (ending.recoveryDisk == 0
                     ? std::string("was not made.")
                     : "is not on recovery disk " + std::to_string(ending.recoveryDisk) + ".") +
                " " + kCheckTheDisk,
            MB_OK | MB_ICONSTOP);
    } else if (ending.stop == PackStop::DescriptionUnflushed) {
        AfxMessageBox(ending.path + "\n" + ending.reason +
                          "\n\nThe description was written but may not be on its disk yet. Do "
                          "not take the disk out; check it, or start again.",
                      MB_OK | MB_ICONSTOP);
    }
}

void CVeskView::DescriptionDiskFull() {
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
}

void CVeskView::WarnStrayPieces() {
    const CArchiveEngine& engine = GetEngine();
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
