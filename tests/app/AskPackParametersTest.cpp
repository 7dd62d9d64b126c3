// The archive parameters as the New command takes them into the engine.
#include "RunningApp.h"

#include "AppTestHelpers.h"

#include "dialogs/ArchiveParamsDlg.h"
#include "framework/DialogTestDriver.h"
#include "framework/TestSeam.h"
#include "res/DialogIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace dialog_test;
using testing_support::IsChecked;

using Act = std::function<void(CArchiveParamsDlg&)>;

// Unit index 0 is bytes, 1 is KB and 2 is MB, so "5" with 1 gives 5 * 1024 = 5120. The capture
// copies size, because the action runs after the argument is gone.
Act UserSize(const std::string& size, int unitIndex) {
    return [=](CArchiveParamsDlg& d) {
        Click(d, IDC_DISK_USER);
        Type(d, IDC_SIZE, size);
        Choose(d, IDC_SIZE_UNIT, unitIndex);
    };
}

// The size is in plain bytes; there is no unit to choose.
Act UserCluster(const std::string& size) {
    return [=](CArchiveParamsDlg& d) {
        Click(d, IDC_CLUSTER_USER);
        Type(d, IDC_CLUSTER_SIZE, size);
    };
}

// Runs a, then b, on the same dialog. The order matters where a moves what b sets: zip moves the
// cluster to 2048, and the user cluster of 64 set after it must win.
Act Both(Act a, Act b) {
    return [=](CArchiveParamsDlg& d) {
        a(d);
        b(d);
    };
}

// A message box the case must meet, with its exact text and style, and the button that answers it.
struct Box {
    std::string text;
    UINT style;
    int answer;
};

// The defaults are what the untouched dialog gives, so a case names only what it changes:
// Expected{5120} still checks a cluster of 512, the binary format, include 1 and prompt 0.
struct Expected {
    std::uint32_t pieceSize;
    std::uint32_t clusterSize = 512;
    DescriptionFormat format = DescriptionFormat::Binary;
    int include = 1;
    int prompt = 0;
};

// The boxes stand in the order they must appear, and the list must be complete, since their number
// is compared too. Without expected, AskPackParameters has to return FALSE and the engine's fields
// are not looked at.
struct Case {
    const char* name;
    Act act;
    std::vector<Box> boxes;
    std::optional<Expected> expected; // none: refused
};

const char kMaxSizeText[] =
    "The maximum vesk file size is 4,294,967,295 bytes./nVesk file size has been reset.";
// The limit itself passes without a question: 1048576 shows no box, 1048577 does.
const char kClusterText[] = "Cluster Sizes above 1 Meg have not been tested.\nContinue anyway?";
// Expected for a size of "000" as well as for an empty one.
const char kNoSizeText[] = "You did not specify a size for the vesk file.\n";
const char kNoClusterText[] = "You did not specify a cluster size for the vesk file.\n";

// Runs each case in a fresh application and compares the boxes, the status, the result and the
// engine's fields. The size cases stand on both sides of the 32-bit limit: 4294967295 bytes passes
// as it is, while 4096 MB is 4096 * 1048576 = 4294967296, one too many, so a box asks first and OK
// takes 4294967295.
TEST(AskPackParameters, TurnsTheChoicesIntoThePackingParameters) {
    const Act untouched = [](CArchiveParamsDlg&) {};
    const Case cases[] = {
        {"untouched", untouched, {}, Expected{1457664}},
        {"zip", [](auto& d) { Click(d, IDC_DISK_ZIP); }, {}, Expected{100431872, 2048}},
        {"zip then floppy",
         [](auto& d) {
             // Going back to floppy must bring back the cluster of 512 as well as the piece size.
             Click(d, IDC_DISK_ZIP);
             Click(d, IDC_DISK_FLOPPY);
         },
         {},
         Expected{1457664, 512}},
        {"5 KB", UserSize("5", 1), {}, Expected{5120}},
        {"3 MB", UserSize("3", 2), {}, Expected{3 * 1048576u}},
        {"largest size in bytes", UserSize("4294967295", 0), {}, Expected{4294967295u}},
        {"4096 MB, OK",
         UserSize("4096", 2),
         {{kMaxSizeText, MB_OKCANCEL, IDOK}},
         Expected{4294967295u}},
        {"ten digits above the largest, OK",
         UserSize("9999999999", 0),
         {{kMaxSizeText, MB_OKCANCEL, IDOK}},
         Expected{4294967295u}},
        {"4096 MB, Cancel", UserSize("4096", 2), {{kMaxSizeText, MB_OKCANCEL, IDCANCEL}}, {}},
        {"empty size", UserSize("", 1), {{kNoSizeText, MB_OK, IDOK}}, {}},
        {"size 0", UserSize("000", 2), {{kNoSizeText, MB_OK, IDOK}}, {}},
        {"size typed while floppy is chosen",
         [](auto& d) {
             // The typed 77 must not count, because the last choice is floppy and not the user
             // size.
             Type(d, IDC_SIZE, "77");
             Click(d, IDC_DISK_ZIP);
             Click(d, IDC_DISK_FLOPPY);
         },
         {},
         Expected{1457664}},
        {"preset chosen by hand",
         [](auto& d) { Choose(d, IDC_CLUSTER_PRESET, 3); },
         {},
         Expected{1457664, 4096}},
        {"cluster of 1 Meg", UserCluster("1048576"), {}, Expected{1457664, 1048576}},
        {"cluster above 1 Meg, OK",
         UserCluster("1048577"),
         {{kClusterText, MB_OKCANCEL | MB_ICONSTOP, IDOK}},
         Expected{1457664, 1048577}},
        {"cluster above 1 Meg, Cancel",
         UserCluster("1048577"),
         {{kClusterText, MB_OKCANCEL | MB_ICONSTOP, IDCANCEL}},
         {}},
        {"cluster beyond 32 bits reads as the largest",
         UserCluster("9999999999"),
         {{kClusterText, MB_OKCANCEL | MB_ICONSTOP, IDOK}},
         Expected{1457664, 4294967295u}},
        {"empty cluster", UserCluster(""), {{kNoClusterText, MB_OK, IDOK}}, {}},
        {"user cluster wins over the preset zip moved",
         Both([](auto& d) { Click(d, IDC_DISK_ZIP); }, UserCluster("64")),
         {},
         Expected{100431872, 64}},
        {"cluster typed while predefined",
         [](auto& d) {
             // The typed 64 must not count once the predefined cluster is chosen again.
             Type(d, IDC_CLUSTER_SIZE, "64");
             Click(d, IDC_CLUSTER_USER);
             Click(d, IDC_CLUSTER_PREDEFINED);
         },
         {},
         Expected{1457664, 512}},
        {"text format, include cleared, prompting",
         [](auto& d) {
             // Include starts checked and prompting unchecked, so one click on each gives include
             // 0 and prompt 1.
             Click(d, IDC_TEXT_FORMAT);
             Click(d, IDC_INCLUDE_DESCRIPTION);
             Click(d, IDC_PROMPT_EACH_FILE);
         },
         {},
         Expected{1457664, 512, DescriptionFormat::Text, 0, 1}},
        {"prompting with a user size",
         Both(UserSize("2", 1), [](auto& d) { Click(d, IDC_PROMPT_EACH_FILE); }),
         {},
         Expected{2048, 512, DescriptionFormat::Binary, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The seam is shared by all the cases, and the boxes counted below must be this case's
        // alone.
        CTestSeam::Get().Reset();
        RunningApp app;
        CArchiveEngine& engine = app.Engine();
        // Values no choice gives, to see every field written.
        engine.m_nPieceSize = 7;
        engine.m_nClusterSize = 3;
        // Format and include are tested with two values each, so a fixed start could already
        // match: they start at the opposite of what is expected.
        engine.m_nFormat = c.expected && c.expected->format == DescriptionFormat::Text
                               ? DescriptionFormat::Binary
                               : DescriptionFormat::Text;
        engine.m_bIncludeDescription = c.expected && c.expected->include == 1 ? 0 : 1;
        for (const Box& box : c.boxes) {
            // Queued before the call, because the boxes come up while AskPackParameters is still
            // running.
            CTestSeam::Get().AnswerMessageBox(box.answer);
        }
        // The dialog ends with OK in every case, so a refusal comes from the values entered or
        // from the answer to a message box.
        CTestSeam::Get().ExpectDialog<CArchiveParamsDlg>([&](CArchiveParamsDlg& dlg) {
            c.act(dlg);
            return IDOK;
        });
        const BOOL accepted = app.View().AskPackParameters();

        const auto& shown = CTestSeam::Get().MessageBoxes();
        // An ASSERT, because with more boxes shown than listed the loop would read past the end of
        // c.boxes. A failure ends the whole test, so later cases do not run.
        ASSERT_EQ(shown.size(), c.boxes.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].text, c.boxes[i].text);
            EXPECT_EQ(shown[i].caption, "Vesk");
            EXPECT_EQ(shown[i].style, c.boxes[i].style);
        }
        // Expected for refused cases too, whereas cancelling the dialog leaves the status as it
        // was.
        EXPECT_EQ(app.Status(), "Creating Vesk Archive...");
        EXPECT_EQ(accepted != FALSE, c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(engine.m_nPieceSize, c.expected->pieceSize);
            EXPECT_EQ(engine.m_nClusterSize, c.expected->clusterSize);
            EXPECT_EQ(engine.m_nFormat, c.expected->format);
            EXPECT_EQ(engine.m_bIncludeDescription, c.expected->include);
            EXPECT_EQ(engine.m_bPromptEachPiece, c.expected->prompt);
        }
    }
}

// Makes choices and then cancels, so that anything written before the dialog's result is checked
// would show.
TEST(AskPackParameters, CancelChangesNothing) {
    RunningApp app;
    CArchiveEngine& engine = app.Engine();
    engine.m_nPieceSize = 7;
    engine.m_nClusterSize = 3;
    // Neither 0 nor 1, so a write of either value would show.
    engine.m_bPromptEachPiece = 5;
    const std::string before = app.Status();
    CTestSeam::Get().ExpectDialog<CArchiveParamsDlg>([](CArchiveParamsDlg& dlg) {
        Click(dlg, IDC_DISK_ZIP);
        Click(dlg, IDC_PROMPT_EACH_FILE);
        return IDCANCEL;
    });
    EXPECT_FALSE(app.View().AskPackParameters());
    EXPECT_EQ(engine.m_nPieceSize, 7u);
    EXPECT_EQ(engine.m_nClusterSize, 3u);
    EXPECT_EQ(engine.m_bPromptEachPiece, 5);
    EXPECT_EQ(app.Status(), before);
}

// The second run is the real check: the first accepts zip and prompting, and neither may still be
// chosen when the dialog opens again.
TEST(AskPackParameters, EveryNewRunOpensOnTheDefaults) {
    RunningApp app;
    for (int run = 0; run < 2; ++run) {
        CTestSeam::Get().ExpectDialog<CArchiveParamsDlg>([&](CArchiveParamsDlg& dlg) {
            EXPECT_TRUE(IsChecked(dlg, IDC_DISK_FLOPPY));
            EXPECT_FALSE(IsChecked(dlg, IDC_PROMPT_EACH_FILE));
            Click(dlg, IDC_DISK_ZIP);
            Click(dlg, IDC_PROMPT_EACH_FILE);
            return IDOK;
        });
        EXPECT_TRUE(app.View().AskPackParameters());
    }
}

} // namespace
