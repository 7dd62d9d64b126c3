#pragma once

#include "dialogs/PathParts.h"
#include "engine/PackQuestions.h"
#include "framework/ListView.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CArchiveEngine;
enum class EngineResult : int;
class CFrameWnd;
class CVeskDoc;
class IProgressDisplay;
class ISettingsOwner;

// The one view: a report list of the archive the document's engine holds (row 0
// the packed file, then one row per piece), and the receiver of the archive
// commands New, Open, Unpack, Settings and Reset Registry Settings.
//
// Its parts, one file each: VeskView.cpp the list, the main window's status
// text and bar, the background steps (RunEngineStep, FlushStep), Unpack's
// menu state and Reset Registry Settings; NewCommand.cpp the New command,
// its dialogs and the steps of the Parts; PackAnswers.cpp its answers to the
// questions of the engine's pack run (engine::PackRun); PackEndings.cpp how
// that run ended, in the window's words; OpenCommand.cpp Open;
// UnpackCommand.cpp the Unpack command and its run, UnpackAnswers.cpp the
// run's boxes and the next-disk question (CUnpackAnswers); SettingsCommand.cpp
// Settings.
class CVeskView : public CListView, public engine::PackQuestions {
public:
    // How an Unpack run ended (RunUnpack), with the values it has always had.
    enum class UnpackResult : int { Unpacked = 0, Cancelled = 1, Failed = 2 };

    CVeskView();
    ~CVeskView() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDraw() override {}

    // Rebuilds the rows from the engine.
    void FillList();

    CVeskDoc* GetDocument() const;
    // The document's engine.
    CArchiveEngine& GetEngine() const;
    // The application's main window, and the progress bar and the settings it
    // holds; null while there is none.
    static CFrameWnd* GetMainFrame();
    static IProgressDisplay* GetProgress();
    static ISettingsOwner* GetSettingsOwner();
    // Shows a text in status pane 0 of the main window.
    static void SetStatusText(const std::string& text);
    // Invalidates the main window with erasing and paints it at once, so that
    // it shows the list and the bar, not the remains of a dialog just closed,
    // before a run's next step or box.
    static void RepaintMainWindow();
    // The temporaries of runs cut off earlier that this run removed, in one box.
    static void TellRemovedLeftovers(const CArchiveEngine& engine);

    // The parts of the output path of the last Unpack run.
    CPathParts m_pathParts;
    // The directory proposed in the next-disk dialog during an Unpack run.
    std::string m_strUnpackPath;
    // An archive is loaded: Unpack is enabled exactly while this is nonzero.
    int m_bArchiveLoaded = 0;
    // The New command's recovery disks (0: none) and the room kept beside
    // piece 1 for them, from the parameters dialog.
    std::size_t m_nRecoveryDisks = 0;
    std::uint64_t m_nRecoveryReserve = 0;

    // Command handlers.
    void OnFileNew();
    void OnFileOpen();
    void OnFileUnpack();
    void OnUpdateFileUnpack(CCmdUI* pCmdUI);
    void OnSettings();
    void OnResetRegistry();

    // Steps of the New command. Each Choose/Ask/Confirm step returns FALSE
    // when the user cancelled (or a value was refused).
    BOOL ChooseDescriptionFile();
    BOOL ChooseSourceFile();
    BOOL AskPackParameters();
    BOOL ConfirmBlankDisk();
    void StepPieceProgress();
    // After the last piece: the list, the status and the boxes of how the
    // description's phase ended.
    void FinishPack(const engine::PackEnding& ending);
    // The folder picker for piece (0: the description), opened at start.
    BOOL PickPackFolder(std::uint32_t piece, const std::string& start, std::string& folder);
    // Whether the file the engine found in the way (m_strFailurePath) and any
    // other one of this run may be replaced; asked once per run. The question
    // says what No does: remove what the run wrote, or, once all the pieces
    // are written, leave them without a description.
    BOOL AskReplaceExisting(BOOL removeOnNo);
    // Ends a New that did not finish: the engine gives the run up, and the
    // list, the title and Unpack show no archive, as the engine holds none.
    // A null status leaves the status text and the bar as they are.
    void EndUnfinishedPack(const char* status);

    // The answers to the pack run's questions and reports (engine::PackQuestions),
    // in PackAnswers.cpp but Ended and DescriptionDiskFull (PackEndings.cpp).
    //
    // The questions: ConfirmBlankDisk for a piece's disk, an OK/Cancel box
    // for the description's; a box that says why a folder is needed, then the
    // folder picker (a disk just mounted is offered first with Yes/No);
    // AskReplaceExisting; Yes/No boxes for another disk or writing anyway
    // where a disk has no room; the block-size warning with OK/Cancel.
    bool InsertDisk(engine::DiskRequest disk, std::uint32_t number) override;
    std::optional<std::string> ChooseFolder(const engine::FolderQuestion& question) override;
    bool ReplaceFile(const std::string& path, engine::PackFile kind, bool allPieces) override;
    engine::RoomAnswer AfterNoRoom(const engine::RoomQuestion& question) override;
    bool BlocksLargerThanClusters(const std::string& folder, std::uint64_t blockSize) override;
    // The reports: the bar (StepPieceProgress after a piece, 100 after the
    // last), the boxes of a disk that filled up or went away, and the end:
    // FinishPack once every piece is written, else the end of the run and its box.
    void PieceWritten(std::uint32_t number, bool last) override;
    void DiskFull(std::uint32_t number, const std::string& folder) override;
    void DescriptionDiskFull() override;
    void Ended(const engine::PackEnding& ending) override;
    void PiecesStarting() override;
    void AfterStep() override;
    // The steps, each a background step (RunEngineStep, FlushStep, and the
    // looks at the mounted volumes).
    EngineResult RunStep(const std::function<EngineResult()>& work) override;
    void QueryVolumes(const std::function<void()>& work) override;
    engine::Flushed Flush(const std::string& path) override;

    // The Unpack run into outputPath.
    UnpackResult RunUnpack(std::string outputPath);

    // The calls of a run that move data, each made as a background step
    // (CBackgroundStep): the work runs on a worker thread and is awaited
    // here, while the window paints, answers the window manager and shows
    // the bar; the questions and boxes between steps stay on this thread. A
    // close request during a step asks whether to stop; Yes sets the engine's
    // stop flag, which it reads between chunks, and the run goes no further.
    //
    // One engine call (BeginUnpack, UnpackNextPiece, PackNextPiece,
    // WriteDescription): what it returned, or Stopped once the user asked to
    // stop and the call did not end the run (a piece done with more to come,
    // or a result that would lead to another question). A run's end (Ok,
    // Finished) and its failures stand as they are. A platform::FileError
    // the call throws is thrown here.
    EngineResult RunEngineStep(const std::function<EngineResult()>& work);
    // Flushes a written file and its folder to the disk, before the user is
    // told to take the disk out: the slow part of writing to a floppy. FALSE
    // when the user asked to stop meanwhile (the flush itself cannot be
    // interrupted and ends first). Throws platform::FileError when the flush
    // fails.
    BOOL FlushStep(const std::string& path);

private:
    // A read or write of the pack run failed: the run is ended and told.
    void EndAtFileFailure(const engine::PackEnding& ending);
    // The description's phase ended in a failure: the box that says why.
    void TellDescriptionFailure(const engine::PackEnding& ending);
    // The names of files beyond the new archive's count that the run left alone.
    void WarnStrayPieces();
};
