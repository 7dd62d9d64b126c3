// The Settings command: what the dialog shows, and what OK and Cancel leave
// in the engine and the main frame.
#include "RunningApp.h"

#include "AppTestHelpers.h"

#include "TempDir.h"
#include "dialogs/SettingsDlg.h"
#include "framework/DialogTestDriver.h"
#include "framework/TestSeam.h"
#include "platform/Memory.h"
#include "res/DialogIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace dialog_test;
using testing_support::IsChecked;

// The engine's index and limit, then the frame's index and two flags. In the cases the limit is
// 1048576 shifted left by the index: index 3 gives 8388608, index 4 gives 16777216.
struct State {
    std::uint16_t memoryIndex;
    std::uint32_t bufferLimit;
    int maxMemory;
    int saveSettings;
    int saveWindow;
};

// The values are listed in the member order of State, which has to stay the same in both places.
State Read(RunningApp& app) {
    return {app.Engine().m_nMemoryIndex, app.Engine().m_nBufferLimit,
            app.Frame().m_settings.m_nMaxMemory, app.Frame().m_settings.m_bSaveSettings,
            app.Frame().m_settings.m_bSaveWindowSettings};
}

void ExpectState(const State& got, const State& want) {
    EXPECT_EQ(got.memoryIndex, want.memoryIndex);
    EXPECT_EQ(got.bufferLimit, want.bufferLimit);
    EXPECT_EQ(got.maxMemory, want.maxMemory);
    EXPECT_EQ(got.saveSettings, want.saveSettings);
    EXPECT_EQ(got.saveWindow, want.saveWindow);
}

// Writes the fields directly, without the dialog, so a case can start from values the dialog would
// not leave, such as index 9 with a limit of 1048576.
void Set(RunningApp& app, const State& s) {
    app.Engine().m_nMemoryIndex = s.memoryIndex;
    app.Engine().m_nBufferLimit = s.bufferLimit;
    app.Frame().m_settings.m_nMaxMemory = s.maxMemory;
    app.Frame().m_settings.m_bSaveSettings = static_cast<std::uint8_t>(s.saveSettings);
    app.Frame().m_settings.m_bSaveWindowSettings = s.saveWindow;
}

TEST(SettingsCommand, OkAndCancelLeaveTheChoicesInTheEngineAndTheFrame) {
    using Act = std::function<void(CSettingsDlg&)>;
    const Act nothing = [](CSettingsDlg&) {};
    // shown is the memory text before act runs; after is what engine and frame hold once button
    // has closed the dialog.
    struct Case {
        const char* name;
        State before;
        Act act;
        int button;
        std::string shown;
        State after;
    };
    // An index outside the list is shown as index 1. From 9, OK stores 1 and 2097152 in engine and
    // frame, while Cancel leaves the 9 and the old limit untouched.
    const Case cases[] = {
        {"OK without changes",
         {3, 8388608, 3, 1, 1},
         nothing,
         IDOK,
         "8192k (8 Megs)",
         {3, 8388608, 3, 1, 1}},
        {"OK without changes on 1 Meg",
         {0, 1048576, 0, 0, 1},
         nothing,
         IDOK,
         "1024K (1 Meg)",
         {0, 1048576, 0, 0, 1}},
        {"an index out of range becomes 1",
         {9, 1048576, 9, 1, 1},
         nothing,
         IDOK,
         "2048k (2 Megs)",
         {1, 2097152, 1, 1, 1}},
        {"16 Megs",
         {1, 2097152, 1, 1, 1},
         [](CSettingsDlg& d) { Choose(d, IDC_MEMORY, 4); },
         IDOK,
         "2048k (2 Megs)",
         {4, 16777216, 4, 1, 1}},
        {"clearing save on exit",
         {1, 2097152, 1, 1, 1},
         [](CSettingsDlg& d) { Click(d, IDC_SAVE_ON_EXIT); },
         IDOK,
         "2048k (2 Megs)",
         {1, 2097152, 1, 0, 1}},
        {"clearing only save window",
         {1, 2097152, 1, 1, 1},
         [](CSettingsDlg& d) { Click(d, IDC_SAVE_WINDOW); },
         IDOK,
         "2048k (2 Megs)",
         {1, 2097152, 1, 1, 0}},
        {"Cancel after every change",
         {2, 4194304, 2, 1, 1},
         [](CSettingsDlg& d) {
             // Changes all three controls, so that Cancel has something to discard for each.
             Choose(d, IDC_MEMORY, 4);
             Click(d, IDC_SAVE_ON_EXIT);
             Click(d, IDC_SAVE_WINDOW);
         },
         IDCANCEL,
         "4096k (4 Megs)",
         {2, 4194304, 2, 1, 1}},
        {"Cancel on an index out of range",
         {9, 1048576, 9, 1, 0},
         nothing,
         IDCANCEL,
         "2048k (2 Megs)",
         {9, 1048576, 9, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the shared seam before a new program starts, so no script or setting carries over
        // from the case before.
        CTestSeam::Get().Reset();
        RunningApp app;
        Set(app, c.before);
        // Queued before the command that opens the dialog. The controls are checked against the
        // starting state first, because act changes them.
        CTestSeam::Get().ExpectDialog<CSettingsDlg>([&](CSettingsDlg& dlg) {
            EXPECT_EQ(dlg.GetWindowText(), "Settings");
            EXPECT_EQ(Text(dlg, IDC_MEMORY), c.shown);
            EXPECT_EQ(IsChecked(dlg, IDC_SAVE_ON_EXIT), c.before.saveSettings == 1);
            EXPECT_EQ(IsChecked(dlg, IDC_SAVE_WINDOW), c.before.saveWindow == 1);
            c.act(dlg);
            return c.button;
        });
        app.Settings();
        // Several cases expect the same state before and after; this check fails them if the
        // dialog never opened.
        EXPECT_FALSE(CTestSeam::Get().HasUnansweredScripts());
        ExpectState(Read(app), c.after);
    }
}

TEST(SettingsCommand, TheNewLimitHoldsForTheNextPackAtOnce) {
    RunningApp app;
    CTestSeam::Get().ExpectDialog<CSettingsDlg>([](CSettingsDlg& d) {
        Choose(d, IDC_MEMORY, 0);
        return IDOK;
    });
    app.Settings();
    // A 1 MB limit: the next pack takes a buffer of 1 MB and one byte.
    std::vector<std::size_t> sizes;
    // Returning true makes the allocation fail, so the pack stops at its first buffer. Installed
    // after the dialog has closed, so that only sizes asked for from here on are recorded.
    platform::SetAllocationFailure([&](std::size_t n) {
        sizes.push_back(n);
        return true;
    });
    testing_support::TempDir dir;
    testing_support::WriteBytes(dir / "photos.bin", "some bytes");
    CArchiveEngine& engine = app.Engine();
    engine.m_bIncludeDescription = 0;
    // The source has 10 bytes and the last argument is 3145728, so a buffer of 1048577 can come
    // from neither: it follows the limit.
    EXPECT_EQ(engine.BeginPack(dir / "photos.bin", "photos.bin", dir / "photos.vsk", "photos.vsk",
                               3 * 1048576),
              EngineResult::Ok);
    EXPECT_EQ(engine.PackNextPiece(), EngineResult::NoMemory);
    // The hook refers to the local sizes, so it is taken out before the test ends.
    platform::SetAllocationFailure({});
    // dir is declared after app and so destroyed before it; the engine closes the source while the
    // folder still exists.
    engine.CloseSource();
    // Exactly one entry: a second try with another size after the failure would add to the list
    // and fail here.
    EXPECT_EQ(sizes, std::vector<std::size_t>{1048577});
}

} // namespace
