// The Unpack command: join the pieces of the loaded archive into one file.
#include "app/VeskView.h"

#include "app/ProgressDisplay.h"
#include "app/VeskDoc.h"
#include "dialogs/NextDiskDlg.h"
#include "engine/ChecksumFile.h"
#include "engine/StatusTexts.h"
#include "engine/UnpackRun.h"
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

// The window's answers to an unpack run: its boxes, the next-disk dialog and
// the progress bar; each step that moves data runs as a background step.
class UnpackAnswers : public engine::UnpackQuestions {
public:
    UnpackAnswers(CVeskView& view, const std::string& outputPath)
        : m_view(view), m_engine(view.GetEngine()), m_outputPath(outputPath),
          // An earlier file that goes first for want of room is not kept.
          m_earlier(platform::KindOfEntry(outputPath) != platform::EntryKind::Missing &&
                    !m_engine.OutputRoomForOneCopyOnly(outputPath)) {}

    EngineResult Join(const std::function<EngineResult()>& step) override {
        return m_view.RunEngineStep(step);
    }
    // The engine looks through the mount table and the removable volumes on a
    // worker: the window goes on meanwhile.
    PieceSighting Look(const std::function<PieceSighting()>& search) override {
        return CBackgroundStep::Run(search);
    }
    engine::UnpackAnswer JoinUnchecked(const engine::ChecksumVerdict&) override;
    engine::UnpackAnswer JoinDespiteLength(const engine::PieceProblem& problem) override;
    engine::UnpackAnswer OutputTakesPieceName(const engine::PieceProblem&) override {
        return engine::UnpackAnswer::Fail;
    }
    // The dialog proposes the copy seen instead.
    engine::UnpackAnswer TakeSeenCopy(const engine::PieceProblem&) override {
        return engine::UnpackAnswer::No;
    }
    engine::UnpackAnswer WhereIsPiece(const engine::PieceProblem& problem,
                                      std::string& folder) override;
    void Progress(bool stepped) override;
    void PieceTroubled(const engine::PieceProblem& problem) override;
    void JoinedInPlace(const std::string&) override {}
    void Sighted(const engine::PieceProblem&, const PieceSighting&, bool) override {}
    void Failed(const engine::UnpackFailure& failure) override;

private:
    CVeskView& m_view;
    CArchiveEngine& m_engine;
    std::string m_outputPath;
    bool m_earlier;
};

engine::UnpackAnswer UnpackAnswers::JoinUnchecked(const engine::ChecksumVerdict&) {
    // Nothing was created: the user says whether to go on without it.
    return AfxMessageBox(m_engine.m_strFailurePath +
                             " cannot be used: " + m_engine.m_strFailureReason +
                             ". Join the pieces without checking them?",
                         MB_YESNO | MB_ICONQUESTION) == IDYES
               ? engine::UnpackAnswer::Go
               : engine::UnpackAnswer::Cancel;
}

engine::UnpackAnswer UnpackAnswers::JoinDespiteLength(const engine::PieceProblem& problem) {
    return AfxMessageBox(problem.reason +
                             "\n\nJoin it anyway? The joined file may then be damaged. No "
                             "stops unpacking, and " +
                             WhatStays(m_outputPath, m_earlier),
                         MB_YESNO | MB_ICONQUESTION) == IDYES
               ? engine::UnpackAnswer::Go
               : engine::UnpackAnswer::Cancel;
}

void UnpackAnswers::Progress(bool stepped) {
    if (!stepped) {
        return;
    }
    IProgressDisplay* progress = CVeskView::GetProgress();
    for (std::int32_t i = 0; i < m_engine.m_nStepsPerPiece; ++i) {
        progress->StepProgress();
    }
}

void UnpackAnswers::PieceTroubled(const engine::PieceProblem& problem) {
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
    AfxMessageBox(problem.path +
                      (problem.trouble == PieceTrouble::DoesNotMatch
                           ? " " + problem.reason + "."
                           : " is damaged.\n" + problem.reason) +
                      "\n\nIt was not joined. Give the folder of another copy of " +
                      platform::FileNameOf(problem.path) +
                      " in the next window (another disk or folder), or Cancel to stop.",
                  MB_OK | MB_ICONEXCLAMATION);
}

void UnpackAnswers::Failed(const engine::UnpackFailure& failure) {
    switch (failure.result) {
    case EngineResult::NoMemory:
        if (failure.atBegin) { // later, the status text says it
            AfxMessageBox(engine::kNoMemory, MB_OK);
        }
        return;
    case EngineResult::JoinedFileDamaged:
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

engine::UnpackAnswer UnpackAnswers::WhereIsPiece(const engine::PieceProblem& problem,
                                                 std::string& folder) {
    const std::string& found = problem.search.seenFolder;
    CNextDiskDlg dialog;
    const std::string piece = ShownPieceName(problem.name);
    dialog.m_strPieceName = piece;
    dialog.m_strPath = found.empty() ? m_view.m_strUnpackPath : found;
    // A disk put in while the dialog is open is looked at for the piece.
    const CArchiveEngine& engine = m_engine;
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
    CVeskView::SetStatusText("Unpacking Vesk Archive...");
    if (answer != IDOK) {
        return engine::UnpackAnswer::Cancel;
    }
    folder = dialog.m_strPath;
    m_view.m_strUnpackPath = dialog.m_strPath;
    return engine::UnpackAnswer::Go;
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
        engine.AbandonRun(); // the joined part goes; an earlier output stays
    }
    engine.m_bIgnoreLengths = 0;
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
    m_pathParts.SetPath(outputPath);
    m_strUnpackPath = m_pathParts.m_strDirectory;
    UnpackAnswers answers(*this, outputPath);
    engine::UnpackRun run(GetEngine(), answers,
                          {outputPath, false, {}, engine::UnpackRun::Volumes::SightWhenAsking});
    return static_cast<UnpackResult>(run.Run());
}
