/*
 * Puts the questions and troubles of an unpack run before the user and turns each click into the
 * answer the run goes on with. Joins go through the view and searches through a background step,
 * and both hand their result back to the run. The two dialogs that ask for a folder share the
 * view's m_strUnpackPath, so a folder accepted in one is where a later one starts. What the boxes
 * say about an earlier output rests on m_earlier, which is settled once, at construction.
 */
#include "app/UnpackAnswers.h"

#include "app/ProgressDisplay.h"
#include "app/VeskView.h"
#include "dialogs/NextDiskDlg.h"
#include "engine/ArchiveEngine.h"
#include "engine/ChecksumFile.h"
#include "engine/StatusTexts.h"
#include "framework/AfxMessageBox.h"
#include "framework/BackgroundStep.h"
#include "framework/WinDefs.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "res/DialogIds.h"

#include <cctype>
#include <cstdint>

namespace {

// What the user is told when the engine refuses to start or to go on.
const char* RefusalText(EngineResult result) {
    switch (result) {
    case EngineResult::NoPieces:
        return "This archive records no pieces: there is nothing to unpack.";
    case EngineResult::OverwritesArchive:
        return "The output file would replace the archive's description, its checksum file or "
               "one of its pieces. Choose another name or folder.";
    default:
        // Null means there is no text here for this result, and Failed then shows no box.
        return nullptr;
    }
}

// A piece name as the next-disk dialog shows it: as it is where file names
// have case, in upper case where they have none.
std::string ShownPieceName(std::string name) {
    if (!platform::kFileNamesHaveCase) {
        for (char& c : name) {
            // toupper is defined only for EOF and the values of unsigned char. Where char is
            // signed, the byte 0xE9 is -23 and the cast makes it 233.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return name;
}

// What a run that stops now leaves at the output's name.
std::string WhatStays(const std::string& outputPath, bool earlier) {
    // Both texts end a sentence the caller has begun, so they start in lower case and bring the
    // full stop.
    return earlier ? "the earlier " + platform::FileNameOf(outputPath) + " stays as it was."
                   : "nothing is written.";
}

} // namespace

// Must be built before the run starts, since m_earlier records what lies at the output's name
// before the engine touches it. Its initialiser calls m_engine, so m_engine has to stay declared
// ahead of m_earlier in the class. The engine is asked about room only when something exists at
// that name.
CUnpackAnswers::CUnpackAnswers(CVeskView& view, const std::string& outputPath)
    : m_view(view), m_engine(view.GetEngine()), m_outputPath(outputPath),
      // An earlier file that goes first for want of room is not kept.
      m_earlier(platform::KindOfEntry(outputPath) != platform::EntryKind::Missing &&
                !m_engine.OutputRoomForOneCopyOnly(outputPath)) {}

EngineResult CUnpackAnswers::Join(const std::function<EngineResult()>& step) {
    return m_view.RunEngineStep(step);
}

PieceSighting CUnpackAnswers::Look(const std::function<PieceSighting()>& search) {
    return CBackgroundStep::Run(search);
}

// The verdict passed in is not used: path and reason come from the engine's failure fields, which
// must still describe the checksum file when this is called. Any answer but Yes cancels the run.
engine::UnpackAnswer CUnpackAnswers::JoinUnchecked(const engine::ChecksumVerdict&) {
    // Nothing was created: the user says whether to go on without it.
    return AfxMessageBox(m_engine.m_strFailurePath +
                             " cannot be used: " + m_engine.m_strFailureReason +
                             ". Join the pieces without checking them?",
                         MB_YESNO | MB_ICONQUESTION) == IDYES
               ? engine::UnpackAnswer::Go
               : engine::UnpackAnswer::Cancel;
}

engine::UnpackAnswer CUnpackAnswers::JoinDespiteLength(const engine::PieceProblem& problem) {
    return AfxMessageBox(problem.reason +
                             "\n\nJoin it anyway? The joined file may then be damaged. No "
                             "stops unpacking, and " +
                             WhatStays(m_outputPath, m_earlier),
                         MB_YESNO | MB_ICONQUESTION) == IDYES
               ? engine::UnpackAnswer::Go
               : engine::UnpackAnswer::Cancel;
}

void CUnpackAnswers::Progress(bool stepped) {
    // Without a step the bar stays where it is.
    if (!stepped) {
        return;
    }
    IProgressDisplay* progress = CVeskView::GetProgress();
    // One call moves the bar by a whole piece: with m_nStepsPerPiece at 5, StepProgress is called
    // five times. The display ignores steps once its position has reached 100, so surplus ones do
    // no harm.
    for (std::int32_t i = 0; i < m_engine.m_nStepsPerPiece; ++i) {
        progress->StepProgress();
    }
}

// Only tells what is wrong and returns no answer; the folder of another copy is asked for in
// WhereIsPiece. So the boxes have just an OK button and point to the next window.
void CUnpackAnswers::PieceTroubled(const engine::PieceProblem& problem) {
    using engine::PieceTrouble;
    if (problem.trouble == PieceTrouble::Missing || problem.trouble == PieceTrouble::SeenNotTaken) {
        return; // the next-disk dialog asks for it
    }
    if (problem.trouble == PieceTrouble::Unreadable) {
        // Say why, then let the user point to another copy.
        AfxMessageBox(problem.path + "\n" + problem.reason +
                          "\n\nThe piece is there but cannot be read. Give the folder "
                          "of another copy in the next window, or Cancel to stop.",
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // For DoesNotMatch the reason carries on the sentence that the path begins, and gets its full
    // stop here. For the other troubles left, the reason stands on a line of its own.
    AfxMessageBox(problem.path +
                      (problem.trouble == PieceTrouble::DoesNotMatch
                           ? " " + problem.reason + "."
                           : " is damaged.\n" + problem.reason) +
                      "\n\nIt was not joined. Give the folder of another copy of " +
                      platform::FileNameOf(problem.path) +
                      " in the next window (another disk or folder), or Cancel to stop.",
                  MB_OK | MB_ICONEXCLAMATION);
}

void CUnpackAnswers::Failed(const engine::UnpackFailure& failure) {
    switch (failure.result) {
    case EngineResult::NoMemory:
        // Out of memory gets a box only when the run could not begin.
        if (failure.atBegin) { // later, the status text says it
            AfxMessageBox(engine::kNoMemory, MB_OK);
        }
        return;
    case EngineResult::JoinedFileDamaged:
        // Here the pieces passed their own checks and only the sum of the whole file differs, so
        // the text points to the checksum file and not to a piece. m_earlier picks the ending: an
        // earlier output was kept, or none was made.
        AfxMessageBox("The joined file does not match the checksum of the whole file in " +
                          engine::ChecksumFile::PathFor(m_engine.m_strDescriptionPath) +
                          ", though every piece matched its own: the checksum file "
                          "itself may be damaged.\n\n" +
                          (m_earlier ? "Nothing was joined: the earlier " + m_outputPath +
                                           " was kept as it was."
                                     : "Nothing was written: " + m_outputPath + " was not made."),
                      MB_OK | MB_ICONSTOP);
        return;
    case EngineResult::NotAFile:
        AfxMessageBox(failure.piece.path + "\n" + failure.piece.reason +
                          "\n\nNothing was written. Choose another name or folder for the "
                          "output.",
                      MB_OK | MB_ICONSTOP);
        return;
    case EngineResult::ArchiveBusy:
        // The advice to wait is added only when the engine reports that another run holds the
        // archive; otherwise the reason stands alone.
        AfxMessageBox(failure.piece.path + ": " + failure.piece.reason +
                          ".\n\nNothing was written." +
                          (m_engine.ArchiveHeldByAnotherRun()
                               ? " Wait until that run has ended, then unpack again."
                               : ""),
                      MB_OK | MB_ICONSTOP);
        return;
    default:
        // The engine has shown its own message for an output it cannot create.
        if (const char* text = RefusalText(failure.result)) {
            AfxMessageBox(text, MB_OK);
        }
        return;
    }
}

// Fills folder only when the answer is Go; after Lost or Cancel the caller's string and the view's
// path are as they were.
engine::UnpackAnswer CUnpackAnswers::WhereIsPiece(const engine::PieceProblem& problem,
                                                  std::string& folder) {
    const std::string& found = problem.search.seenFolder;
    CNextDiskDlg dialog;
    const std::string piece = ShownPieceName(problem.name);
    dialog.m_strPieceName = piece;
    dialog.m_bRecoverable = problem.recoverable;
    // A folder where the piece was already seen goes ahead of the one used last, so OK alone
    // accepts it.
    dialog.m_strPath = found.empty() ? m_view.m_strUnpackPath : found;
    // A disk put in while the dialog is open is looked at for the piece.
    const CArchiveEngine& engine = m_engine;
    // Both callbacks hold references to locals of this method, so they must not be called after it
    // returns; DoModal keeps it on the stack while the dialog is open.
    dialog.m_findPiece = [&engine] {
        return CBackgroundStep::Run([&engine] { return engine.FindPieceOnRemovableVolumes(); });
    };
    dialog.m_onFound = [&piece](const std::string& place) {
        CVeskView::SetStatusText("Found " + piece + " on " + place + ". Press OK to use it.");
    };
    if (!found.empty()) {
        CVeskView::SetStatusText("Found " + piece + " on " + found + ". Press OK to use it.");
    }
    const int answer = dialog.DoModal();
    // Put back before the answer is looked at, so that no way out leaves the "Found" text
    // standing.
    CVeskView::SetStatusText("Unpacking Vesk Archive...");
    // Giving the piece up as lost counts only if the problem was marked recoverable. Otherwise
    // this button falls through to the next test and cancels.
    if (answer == IDC_NEXT_LOST && problem.recoverable) {
        return engine::UnpackAnswer::Lost;
    }
    if (answer != IDOK) {
        return engine::UnpackAnswer::Cancel;
    }
    folder = dialog.m_strPath;
    // Remembered in the view, so the dialog for the next piece opens at this folder.
    m_view.m_strUnpackPath = dialog.m_strPath;
    return engine::UnpackAnswer::Go;
}

// Works like WhereIsPiece, but asks for recovery volumes and sets no search callback, so the
// folder comes from what the user enters.
engine::UnpackAnswer CUnpackAnswers::WhereIsRecovery(const engine::RecoveryProblem& problem,
                                                     std::string& folder) {
    // Counts one volume for each slice still missing: with 3 lost pieces and 1 slice found, the
    // text asks for 2 more. The result is unsigned, so slicesFound must not exceed the number of
    // lost pieces.
    const std::size_t needed = problem.lost.size() - problem.slicesFound;
    CVeskView::SetStatusText("Insert a Recovery Disk: " + std::to_string(needed) +
                             (needed == 1 ? " more recovery volume" : " more recovery volumes") +
                             " needed to rebuild " + std::to_string(problem.lost.size()) +
                             (problem.lost.size() == 1 ? " lost piece." : " lost pieces."));
    CNextDiskDlg dialog;
    // A pattern built on the opened description's file name takes the place of a single piece
    // name.
    dialog.m_strPieceName = platform::FileNameOf(m_engine.m_strOpenedPath) + ".vol*.par2";
    dialog.m_strPath = m_view.m_strUnpackPath;
    const int answer = dialog.DoModal();
    CVeskView::SetStatusText("Unpacking Vesk Archive...");
    // Only OK goes on; there is no Lost answer here.
    if (answer != IDOK) {
        return engine::UnpackAnswer::Cancel;
    }
    folder = dialog.m_strPath;
    m_view.m_strUnpackPath = dialog.m_strPath;
    return engine::UnpackAnswer::Go;
}

// The reason is set inside a sentence, so it should come without a full stop.
void CUnpackAnswers::RebuildFailed(const std::string& why) {
    AfxMessageBox("The lost pieces cannot be rebuilt: " + why + ".\n\nNothing was written.",
                  MB_OK | MB_ICONSTOP);
}

void CUnpackAnswers::Rebuilding(const std::vector<std::string>& lost, const std::string& output) {
    std::string names;
    for (const std::string& name : lost) {
        // The separator depends on what is already gathered: the names A and B give "A, B", with
        // no comma at either end.
        names += (names.empty() ? "" : ", ") + name;
    }
    CVeskView::SetStatusText("Rebuilding " + names + " from the recovery data into " + output +
                             "...");
}
