// Cases that both halves of the framework run the same way: they drive the
// dialogs through the framework's test driver and seam only, so the Qt build
// and the Windows build (under Wine) run them alike.
#include "framework/AfxMessageBox.h"
#include "framework/BackgroundStep.h"
#include "framework/DataExchange.h"
#include "framework/Dialog.h"
#include "framework/DialogTemplate.h"
#include "framework/DialogTestDriver.h"
#include "framework/FileDialog.h"
#include "framework/FrameWnd.h"
#include "framework/TestSeam.h"
#include "framework/View.h"
#include "framework/WinApp.h"
#include "platform/Path.h"
#include "res/DialogIds.h"
#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int kTestDialog = 9101;
constexpr int kCount = 1001;
constexpr int kKeep = 1002;
constexpr int kSize = 1003;

// A dialog of the three controls whose values the exchange moves.
void RegisterTestDialog() {
    namespace S = ItemStyle;
    DialogTemplate t;
    t.id = kTestDialog;
    t.caption = "Driven";
    t.fontName = "MS Sans Serif";
    t.cx = 180;
    t.cy = 80;
    const auto item = [](DialogItemKind kind, int id, std::string text, int x, int y, int cx,
                         int cy, unsigned style, std::vector<std::string> init = {}) {
        DialogItem i;
        i.kind = kind;
        i.id = id;
        i.text = std::move(text);
        i.x = x;
        i.y = y;
        i.cx = cx;
        i.cy = cy;
        i.style = style;
        i.initItems = std::move(init);
        return i;
    };
    t.items = {
        item(DialogItemKind::Edit, kCount, "", 7, 7, 60, 12, S::Digits | S::Border | S::TabStop),
        item(DialogItemKind::AutoCheckBox, kKeep, "Keep", 7, 25, 60, 10, S::TabStop),
        item(DialogItemKind::DropDownList, kSize, "", 7, 40, 60, 50, S::VScroll | S::TabStop,
             {"Small", "Middle", "Large"}),
        item(DialogItemKind::DefPushButton, IDOK, "OK", 120, 7, 50, 14, S::TabStop),
        item(DialogItemKind::PushButton, IDCANCEL, "Cancel", 120, 24, 50, 14, S::TabStop),
    };
    RegisterDialogTemplate(t);
}

class CDrivenDlg : public CDialog {
public:
    CDrivenDlg() : CDialog(kTestDialog) {}
    std::string m_strCount = "7";
    int m_nKeep = 0;
    int m_nSize = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Text(pDX, kCount, m_strCount);
        DDV_MaxChars(pDX, m_strCount, 4);
        DDX_Check(pDX, kKeep, m_nKeep);
        DDX_CBIndex(pDX, kSize, m_nSize);
    }
};

TEST(DrivenDialog, WhatTheUserEntersReachesTheMembersOnOk) {
    RegisterTestDialog();
    CDrivenDlg dialog;
    std::string shownAtStart;
    CTestSeam::Get().ExpectDialog([&](CWnd& dlg) {
        shownAtStart = dialog_test::Text(dlg, kCount);
        // The first field has the focus and its text selected: typing replaces
        // it. Letters are refused by a digits-only edit, the fifth digit by the limit.
        dialog_test::Type(dlg, kCount, "2a5b891");
        dialog_test::Click(dlg, kKeep);
        dialog_test::Choose(dlg, kSize, 2);
        EXPECT_EQ(dialog_test::Text(dlg, kCount), "2589");
        return static_cast<int>(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shownAtStart, "7");
    EXPECT_EQ(dialog.m_strCount, "2589");
    EXPECT_EQ(dialog.m_nKeep, 1);
    EXPECT_EQ(dialog.m_nSize, 2);
}

TEST(DrivenDialog, CancelLeavesTheMembersAsTheyWere) {
    RegisterTestDialog();
    CDrivenDlg dialog;
    CTestSeam::Get().ExpectDialog([&](CWnd& dlg) {
        dialog_test::Type(dlg, kCount, "3");
        dialog_test::Click(dlg, kKeep);
        dialog_test::Click(dlg, IDCANCEL);
        return static_cast<int>(IDCANCEL);
    });
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_strCount, "7");
    EXPECT_EQ(dialog.m_nKeep, 0);
}

// Every control of the program's dialogs lies at the pixels its template's
// dialog units give in the dialog's font.
TEST(DialogLayout, EveryControlLiesAtItsTemplateRectangle) {
    RegisterVeskDialogTemplates();
    for (int id : {IDD_ABOUTBOX, IDD_ARCHIVE_PARAMS, IDD_NEXT_DISK, IDD_SETTINGS, IDD_FOLDER}) {
        SCOPED_TRACE("template " + std::to_string(id));
        CDialog dialog(static_cast<UINT>(id));
        int compared = 0;
        CTestSeam::Get().ExpectDialog([&](CWnd& wnd) {
            auto& dlg = static_cast<CDialog&>(wnd);
            for (const DialogItem& item : dlg.GetTemplate()->items) {
                if (item.id == kNoControlId) {
                    continue; // several controls share "no id": not found by it
                }
#ifndef _WIN32
                // The Qt half grows check boxes and radio buttons to their indicator.
                if (item.kind == DialogItemKind::AutoCheckBox ||
                    item.kind == DialogItemKind::AutoRadioButton) {
                    continue;
                }
#endif
                SCOPED_TRACE("control " + std::to_string(item.id));
                CWnd* control = dlg.GetDlgItem(item.id);
                if (control == nullptr) {
                    ADD_FAILURE() << "no control";
                    continue;
                }
                const CRect expected =
                    dlg.MapDialogRect(CRect(item.x, item.y, item.x + item.cx, item.y + item.cy));
                const CRect actual = control->GetChildRect();
                EXPECT_EQ(actual.left, expected.left);
                EXPECT_EQ(actual.top, expected.top);
                EXPECT_EQ(actual.Width(), expected.Width());
                // A drop-down list's height in the template includes its list.
                if (item.kind != DialogItemKind::DropDownList) {
                    EXPECT_EQ(actual.Height(), expected.Height());
                }
                ++compared;
            }
            return static_cast<int>(IDCANCEL);
        });
        dialog.DoModal();
        EXPECT_GT(compared, 0);
    }
}

// A box the work of a step raises on its worker is shown on the interface
// thread, through the seam, and its answer goes back to the work.
TEST(BackgroundStepBox, IsAnsweredOnTheInterfaceThread) {
    const std::thread::id interfaceThread = std::this_thread::get_id();
    std::thread::id answeredOn;
    std::thread::id workedOn;
    CTestSeam::Get().AnswerMessageBox([&](const CTestSeam::MessageBoxCall&) {
        answeredOn = std::this_thread::get_id();
        return static_cast<int>(IDYES);
    });
    const int answer = CBackgroundStep::Run([&] {
        workedOn = std::this_thread::get_id();
        return AfxMessageBox("Go on?", MB_YESNO | MB_ICONQUESTION);
    });
    EXPECT_EQ(answer, IDYES);
    EXPECT_NE(workedOn, interfaceThread);
    EXPECT_EQ(answeredOn, interfaceThread);
    ASSERT_EQ(CTestSeam::Get().MessageBoxes().size(), 1u);
    EXPECT_EQ(CTestSeam::Get().MessageBoxes()[0].text, "Go on?");
    EXPECT_EQ(CTestSeam::Get().MessageBoxes()[0].style, MB_YESNO | MB_ICONQUESTION);
}

// A save dialog answered through the seam: what it was opened with is
// recorded, and a name typed without extension gets the default one, in the
// folder the dialog opened in.
TEST(SaveDialogThroughTheSeam, RecordsTheDialogAndAddsTheDefaultExtension) {
    std::string folder = std::filesystem::temp_directory_path().string();
    while (folder.size() > 3 && platform::IsSeparator(folder.back())) {
        folder.pop_back();
    }
    CFileDialog dialog(FALSE, "vsk", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "Vesk Archives (*.vsk)|*.vsk|All Files (*.*)|*.*||");
    dialog.m_ofn.lpstrTitle = "New Vesk Archive";
    dialog.ProposeStartFolder(folder);
    CTestSeam::Get().AnswerFileDialog(IDOK, "driven-report");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(platform::FileNameOf(dialog.GetPathName()), "driven-report.vsk");
    EXPECT_TRUE(platform::IsSameFile(platform::FolderOf(dialog.GetPathName()), folder) ||
                platform::FolderOf(dialog.GetPathName()) == folder);
    ASSERT_EQ(CTestSeam::Get().FileDialogs().size(), 1u);
    const CTestSeam::FileDialogCall& call = CTestSeam::Get().FileDialogs()[0];
    EXPECT_FALSE(call.bOpen);
    EXPECT_EQ(call.title, "New Vesk Archive");
    EXPECT_EQ(call.flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER);
    const std::vector<std::pair<std::string, std::string>> filters{
        {"Vesk Archives (*.vsk)", "*.vsk"}, {"All Files (*.*)", "*.*"}};
    EXPECT_EQ(call.filters, filters);
}

// A view that handles Unpack while its update handler allows it.
class CRoutedView : public CView {
public:
    CRoutedView() {
        OnCommand(ID_FILE_UNPACK, [this] { ++m_nUnpacks; });
        OnUpdateCommand(ID_FILE_UNPACK, [this](CCmdUI* ui) { ui->Enable(m_bEnabled); });
    }
    BOOL m_bEnabled = FALSE;
    int m_nUnpacks = 0;
};

// The menu follows the update handlers after an idle pass; a command reaches
// the view's handler only while its item is enabled; a command nothing
// handles is disabled.
TEST(FrameRouting, MenuItemsFollowTheUpdateHandlersAndCommandsReachTheView) {
    RegisterVeskResources();
    std::unique_ptr<CWinApp> own;
    if (AfxGetApp() == nullptr) {
        own = std::make_unique<CWinApp>();
        own->InitApplication();
    }
    CWinApp& app = *AfxGetApp();
    CFrameWnd frame;
    CCreateContext context;
    context.m_pNewViewClass = [] { return std::make_unique<CRoutedView>(); };
    ASSERT_TRUE(
        frame.LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context));
    auto* view = dynamic_cast<CRoutedView*>(frame.GetActiveView());
    ASSERT_NE(view, nullptr);
    CWnd* previous = app.m_pMainWnd;
    app.m_pMainWnd = &frame;

    app.OnIdle(0);
    EXPECT_FALSE(dialog_test::MenuItemEnabled(frame, ID_FILE_UNPACK));
    EXPECT_FALSE(dialog_test::MenuItemEnabled(frame, ID_APP_ABOUT)); // nothing handles it
    // The frame looks after its bars: this one has no toolbar to show.
    EXPECT_FALSE(dialog_test::MenuItemEnabled(frame, ID_VIEW_TOOLBAR));
    frame.SendCommand(ID_FILE_UNPACK);
    EXPECT_EQ(view->m_nUnpacks, 0);

    view->m_bEnabled = TRUE;
    app.OnIdle(0);
    EXPECT_TRUE(dialog_test::MenuItemEnabled(frame, ID_FILE_UNPACK));
    frame.SendCommand(ID_FILE_UNPACK);
    EXPECT_EQ(view->m_nUnpacks, 1);

    app.m_pMainWnd = previous;
}

} // namespace
