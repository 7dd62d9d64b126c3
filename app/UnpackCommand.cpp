// The Unpack command: join the pieces of the loaded archive into one file.
#include "app/VeskView.h"

#include "app/CopyProgress.h"
#include "app/ProgressDisplay.h"
#include "app/UnpackAnswers.h"
#include "app/VeskDoc.h"
#include "engine/StatusTexts.h"
#include "engine/UnpackRun.h"
#include "framework/AfxMessageBox.h"
#include "framework/FileDialog.h"
#include "framework/WinDefs.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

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

// What a run that a file error ended tells, and what became of the output.
std::string FailureText(const platform::FileError& error, const std::string& outputPath,
                        const FileAtName& before, const CArchiveEngine& engine) {
    std::string failure = error.Path() + "\n" + error.Reason() + "\n\n";
    const FileAtName now(outputPath);
    if (now.exists && now != before) {
        // Only the flush after the rename failed.
        return failure + outputPath +
               " was joined, but it may not be on its disk yet. Do not "
               "take the disk out; unpack again to be sure.";
    }
    failure += !engine.m_removedEarlier.empty()
                   ? "Nothing was joined, and the earlier " + outputPath +
                         " was removed, not kept: its disk had room for one copy only."
               : before.exists
                   ? "Nothing was joined: the earlier " + outputPath + " was kept as it was."
                   : "Nothing was written: " + outputPath + " was not made.";
    return failure + " Check the disks and the folder, and unpack again.";
}

// After an unpack that finished: what the user should check, in a box each.
void TellWhatToCheck(const std::string& outputPath, const CArchiveEngine& engine) {
    if (engine.m_bJoinUnchecked == 1) {
        AfxMessageBox(outputPath + " was joined without checking its pieces: " +
                          engine.m_checksumVerdict.path +
                          " cannot be used: " + engine.m_checksumVerdict.reason +
                          ".\nNothing proves that the pieces belong to this archive.",
                      MB_OK | MB_ICONEXCLAMATION);
    }
    if (!engine.m_strUnlistedPiece.empty()) {
        const std::string& next = engine.m_strUnlistedPiece;
        AfxMessageBox(outputPath + " was unpacked, but " + platform::FileNameOf(next) +
                          " lies beside the last piece in " + platform::FolderOf(next) +
                          ".\nThe description may record too few pieces, so the file may be "
                          "missing its end. It was kept: check that it is complete.",
                      MB_OK | MB_ICONEXCLAMATION);
    }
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
        failure = FailureText(error, outputPath, before, engine);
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
    if (result == UnpackResult::Unpacked) {
        TellWhatToCheck(outputPath, engine);
    }
    engine.m_bJoinUnchecked = 0;
}

CVeskView::UnpackResult CVeskView::RunUnpack(std::string outputPath) {
    RepaintMainWindow();
    m_pathParts.SetPath(outputPath);
    m_strUnpackPath = m_pathParts.m_strDirectory;
    CUnpackAnswers answers(*this, outputPath);
    engine::UnpackRun run(GetEngine(), answers,
                          {outputPath, false, {}, engine::UnpackRun::Volumes::SightWhenAsking});
    return static_cast<UnpackResult>(run.Run());
}
