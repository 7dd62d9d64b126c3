// The settings file: read before the window exists, written on every close
// request, reset on a first start, an unknown marker or the user's command.
#include "VeskProgram.h"

#include "res/ResourceIds.h"
#include "tests/platform/TempDir.h"

#include <QGuiApplication>
#include <QScreen>

#include <sys/stat.h>

#include <limits>
#include <vector>

namespace {

using Values = std::map<QString, QVariant>;

// Puts values into the settings store, starts the whole program on them inside the test process,
// and compares what the window, the frame's settings and the engine made of them. Store goes
// before the VeskProgram is constructed, because the window's place is already decided when the
// constructor returns. Stored, Marker and Number open the settings anew each time, so they show
// what the program has written rather than what the test put in. Many tests begin from Stored123,
// change a value or two, and finish with Exit, which makes the program save.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ClearProfile(); }
    // The query is set through a static function, so one that a test installs would outlive that
    // test's program. Putting an empty one back keeps the failing query of the last test away from
    // whatever runs next.
    void TearDown() override { CMainFrame::SetWorkAreaQuery({}); }

    // Adds to the store and replaces equal keys, but removes nothing, which is why loops over
    // cases call ClearProfile before it. The sync writes the values out before the program opens
    // its own settings object.
    static void Store(const Values& values) {
        QSettings settings = Profile();
        for (const auto& [key, value] : values) {
            settings.setValue(key, value);
        }
        settings.sync();
    }
    // Everything the file holds, as numbers where they are numbers.
    static Values Stored() {
        QSettings settings = Profile();
        // Syncing first takes in changes made to the file through another settings object.
        settings.sync();
        Values values;
        for (const QString& key : settings.allKeys()) {
            values[key] = settings.value(key);
        }
        return values;
    }
    // A missing marker reads as an empty string, the same as a stored empty one.
    static QString Marker() { return Profile().value("Core/Program ID").toString(); }
    // Gives 0 for a key that is missing or not a number, so an expected 0 alone does not prove
    // that the key is there.
    static int Number(const char* key) { return Profile().value(key).toInt(); }

    // The reset placement: centred in the primary screen's work area, its own
    // left and top not added.
    static CRect ResetRect() {
        // For an area of 1000 by 750 this gives x = 285 and y = 200, so the rectangle (285, 200,
        // 715, 550). The size of 430 by 350 is fixed and does not follow the area.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const int x = (area.width() - 430) / 2;
        const int y = (area.height() - 350) / 2;
        return CRect(x, y, x + 430, y + 350);
    }
    static CRect WindowRect(const VeskProgram& program) {
        CRect rect;
        program.Frame()->GetWindowRect(&rect);
        return rect;
    }
    // A user's choice of placement, as the previous version stored it.
    static Values Stored122() {
        // The memory choice 3 and the place 40, 30, 600, 400 differ from the defaults, so a test
        // can tell a kept value from a reset one.
        return {{"Core/Program ID", "Vesk Version 1.22"},
                {"Core/Save Settings", 1},
                {"Core/Save Window Settings", 1},
                {"Settings/Max Memory", 3},
                {"Settings/WinPosX", 40},
                {"Settings/WinPosY", 30},
                {"Settings/WinPosCX", 600},
                {"Settings/WinPosCY", 400}};
    }
    static Values Stored123(Values changes = {}) {
        Values values = Stored122();
        values["Core/Program ID"] = "Vesk Version 1.23";
        // The changes go in last and so win over the base values, the marker included. An invalid
        // QVariant stays in the map as a value; it does not take the key out.
        for (const auto& [key, value] : changes) {
            values[key] = value;
        }
        return values;
    }
    // Tests read the settings right after this call, so the save has to be complete when
    // SendCommand returns. The frame object is still there afterwards and can be asked about its
    // window.
    static void Exit(VeskProgram& program) { program.Frame()->SendCommand(ID_APP_EXIT); }
};

TEST_F(SettingsTest, AFirstStartWritesTheDefaultsAndPlacesTheWindowFromTheWorkArea) {
    VeskProgram program;
    ASSERT_TRUE(program.started);

    // SetUp has cleared the profile, so this start finds no marker and takes the reset path.
    const CRect reset = ResetRect();
    EXPECT_EQ(WindowRect(program), reset);
    const Values expected{{"Core/Program ID", "Vesk Version 1.23"},
                          {"Core/Save Settings", 1},
                          {"Core/Save Window Settings", 1},
                          {"Settings/Max Memory", 1},
                          {"Settings/WinPosX", reset.left},
                          {"Settings/WinPosY", reset.top},
                          {"Settings/WinPosCX", 430},
                          {"Settings/WinPosCY", 350}};
    const Values stored = Stored();
    // Equal sizes together with a lookup of each expected key mean that the program stored these
    // eight values and no others.
    ASSERT_EQ(stored.size(), expected.size());
    for (const auto& [key, value] : expected) {
        // Compared as text, so that a number read back as a string still matches the int written
        // above.
        EXPECT_EQ(stored.at(key).toString(), value.toString()) << key.toStdString();
    }
    EXPECT_EQ(program.Frame()->m_settings.m_nMaxMemory, 1);
    // Memory choice 1 sets the engine's limit to 2 * 1024 * 1024. The next test has choice 3 at
    // four times that, 8388608.
    EXPECT_EQ(program.Doc()->m_engine.m_nBufferLimit, 2097152u);
}

TEST_F(SettingsTest, ThePreviousVersionsValuesAreKeptAndItsMarkerReplaced) {
    Store(Stored122());
    VeskProgram program;
    ASSERT_TRUE(program.started);

    // Nothing has been closed yet, so the marker is replaced during the start and not by the save
    // at the end.
    EXPECT_EQ(Marker(), "Vesk Version 1.23");
    // The store holds a size while CRect holds edges: 40 + 600 = 640 and 30 + 400 = 430.
    EXPECT_EQ(WindowRect(program), CRect(40, 30, 640, 430));
    EXPECT_EQ(program.Frame()->m_settings.m_nMaxMemory, 3);
    EXPECT_EQ(program.Doc()->m_engine.m_nBufferLimit, 8388608u);
    EXPECT_EQ(Number("Settings/WinPosX"), 40);
}

TEST_F(SettingsTest, AnyOtherMarkerResetsEveryValue) {
    // The markers differ from the accepted one by case, by a later or earlier number, by a
    // trailing space, or by being empty. The comparison must therefore be exact, with 1.22 as the
    // one other marker whose values are kept.
    for (const char* marker : {"vesk version 1.23", "Vesk Version 1.24", "Vesk Version 1.23 ",
                               "Vesk Version 1.21", ""}) {
        SCOPED_TRACE(std::string("marker \"") + marker + "\"");
        ClearProfile();
        // The window flag 0 and the memory choice 3 are both off their defaults, so each must
        // visibly go back to 1.
        Store(Stored123({{"Core/Program ID", marker}, {"Core/Save Window Settings", 0}}));
        VeskProgram program;
        ASSERT_TRUE(program.started);

        EXPECT_EQ(Marker(), "Vesk Version 1.23");
        EXPECT_EQ(WindowRect(program), ResetRect());
        EXPECT_EQ(Number("Settings/Max Memory"), 1);
        EXPECT_EQ(Number("Core/Save Window Settings"), 1);
        EXPECT_EQ(program.Frame()->m_settings.m_nMaxMemory, 1);
    }
}

TEST_F(SettingsTest, ACloseWritesWhatTheSavingFlagsAllow) {
    // The two flags are read differently. Save Settings becomes 0 or 1, so 7 is saved as 1 and
    // counts as on. Save Window Settings keeps its number, and only 1 lets the placement be saved:
    // 2 comes back as 2 and the old place stays.
    const struct {
        const char* what;
        QVariant saveSettings;
        QVariant saveWindow;
        int savedFlag;    // "Save Settings" after the close
        int savedWindow;  // "Save Window Settings" after the close
        bool memorySaved; // the memory choice made while running
        bool placementSaved;
    } cases[] = {
        {"both on", 1, 1, 1, 1, true, true},
        {"Save Settings 0: only the flag", 0, 1, 0, 1, false, false},
        {"Save Settings 7 reads as 1", 7, 1, 1, 1, true, true},
        {"Save Window Settings 0: no placement", 1, 0, 1, 0, true, false},
        {"Save Window Settings 2 is kept as 2: no placement", 1, 2, 1, 2, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearProfile();
        Store(Stored123(
            {{"Core/Save Settings", c.saveSettings}, {"Core/Save Window Settings", c.saveWindow}}));
        VeskProgram program;
        ASSERT_TRUE(program.started);
        // The frame holds the window flag as it was stored, 2 included, without turning it into a
        // yes or no.
        EXPECT_EQ(program.Frame()->m_settings.m_bSaveWindowSettings, c.saveWindow.toInt());
        // The user chooses 4 in the settings dialog and moves the window.
        program.Frame()->m_settings.m_nMaxMemory = 4;
        // All four numbers differ from the stored 40, 30, 600, 400, so a placement saved only in
        // part would match neither expected vector.
        program.Frame()->MoveWindow(70, 80, 500, 300);
        Exit(program);

        EXPECT_FALSE(program.Frame()->IsWindowVisible());
        EXPECT_EQ(Number("Core/Save Settings"), c.savedFlag);
        EXPECT_EQ(Number("Core/Save Window Settings"), c.savedWindow);
        // 3 is the choice put there by Stored123, so finding it again means that the close left
        // the memory value alone.
        EXPECT_EQ(Number("Settings/Max Memory"), c.memorySaved ? 4 : 3);
        const std::vector<int> placement{Number("Settings/WinPosX"), Number("Settings/WinPosY"),
                                         Number("Settings/WinPosCX"), Number("Settings/WinPosCY")};
        const std::vector<int> moved{70, 80, 500, 300};
        const std::vector<int> earlier{40, 30, 600, 400};
        EXPECT_EQ(placement, c.placementSaved ? moved : earlier);
    }
}

// Each value written is flushed to the disk on its own: a close that changes
// nothing writes nothing, and the file stays the one it was.
TEST_F(SettingsTest, ACloseThatChangesNothingLeavesTheFileAsItWas) {
    Store(Stored123());
    const std::string path = Profile().fileName().toStdString();
    // Taken before the program starts, so that a write during the start would be noticed as well
    // as one at the close. The marker is already the current one and gives no reason to write.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const std::string bytes = testing_support::ReadBytes(path);
    {
        // The inner block destroys the program before the file is looked at again, so anything
        // written while it is taken down counts too.
        VeskProgram program;
        ASSERT_TRUE(program.started);
        // A precondition: had the window started anywhere else, the close would rightly save a new
        // place and the test would prove nothing.
        ASSERT_EQ(WindowRect(program), CRect(40, 30, 640, 430));
        Exit(program);
    }
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino); // not replaced by a rewritten copy
    EXPECT_EQ(testing_support::ReadBytes(path), bytes);
    EXPECT_EQ(Stored(), Stored123());
}

TEST_F(SettingsTest, ValuesReadAsTheProgramUsesThem) {
    // Worked through: 65537 is 0x10001, whose low 16 bits are 1. The text "left" falls back to
    // 105, giving a right edge of 105 + 600 = 705, and "0x2" does not count as a number, so memory
    // is 1. A missing height becomes 350, so the bottom is 30 + 350 = 380. These fallbacks apply
    // value by value; the other stored values stay in use.
    const struct {
        const char* what;
        Values changes;
        int maxMemory;
        CRect window;
    } cases[] = {
        {"Max Memory 65537 keeps its low 16 bits",
         {{"Settings/Max Memory", 65537}},
         1,
         CRect(40, 30, 640, 430)},
        {"a value that is not a number reads as its default",
         {{"Settings/WinPosX", "left"}, {"Settings/Max Memory", "0x2"}},
         1,
         CRect(105, 30, 705, 430)},
        {"a missing value reads as its default",
         {{"Settings/WinPosCY", QVariant()}},
         3,
         CRect(40, 30, 640, 380)},
        {"a negative left edge", {{"Settings/WinPosX", -20}}, 3, CRect(-20, 30, 580, 430)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearProfile();
        Store(Stored123(c.changes));
        for (const auto& [key, value] : c.changes) {
            // An invalid QVariant in the changes stands for a key that is to be missing. Store has
            // written something under that key, so it is removed here, and the settings object
            // writes this out when it leaves the block, before the program starts.
            if (!value.isValid()) {
                QSettings settings = Profile();
                settings.remove(key);
            }
        }
        VeskProgram program;
        ASSERT_TRUE(program.started);
        EXPECT_EQ(program.Frame()->m_settings.m_nMaxMemory, c.maxMemory);
        EXPECT_EQ(WindowRect(program), c.window);
    }
}

TEST_F(SettingsTest, AWindowClosedLeftOfTheScreenComesBackThere) {
    {
        VeskProgram program;
        ASSERT_TRUE(program.started);
        // The place is partly off the screen on purpose: 410 of its 430 columns lie at or right of
        // x = 0.
        program.Frame()->MoveWindow(-20, 50, 430, 350);
        Exit(program);
    }
    EXPECT_EQ(Number("Settings/WinPosX"), -20);
    // Checked as text too, which shows a signed decimal number in the store and not its unsigned
    // form 4294967276.
    EXPECT_EQ(Profile().value("Settings/WinPosX").toString(), "-20");
    VeskProgram again;
    ASSERT_TRUE(again.started);
    EXPECT_EQ(WindowRect(again), CRect(-20, 50, 410, 400));
}

// A stored place that leaves less than 100 by 50 pixels on the screen starts
// at the reset place; the stored values stay until the close saves the place.
TEST_F(SettingsTest, APlaceOffTheScreenStartsAtTheResetPlaceUntilTheNextSave) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Built from left plus width because QRect::right() is one less, for historical reasons; the
    // 100 and 99 pixel cases below depend on this exact edge.
    const int right = area.left() + area.width();
    const int bottom = area.top() + area.height();
    constexpr int kMax = std::numeric_limits<int>::max();
    // The cases sit in pairs on either side of the limit. A left edge at right - 100 leaves 100
    // columns and is kept, right - 99 leaves 99 and is not. Above the screen, a top at -300 with a
    // height of 350 leaves 50 rows, which is enough. A window wholly on the screen still fails
    // when it is itself smaller than the limit, and the largest numbers would overflow an int if
    // left and width were simply added.
    const struct {
        const char* what;
        int x, y, cx, cy;
        bool kept;
    } cases[] = {
        {"on the screen", 40, 30, 600, 400, true},
        {"after a change of monitors, far right and below", 5000, 3000, 430, 350, false},
        {"100 by 50 pixels in at the bottom right corner", right - 100, bottom - 50, 430, 350,
         true},
        {"99 pixels in at the right", right - 99, 30, 430, 350, false},
        {"49 pixels in at the bottom", 40, bottom - 49, 430, 350, false},
        {"above the screen, 50 pixels in", 40, area.top() - 300, 430, 350, true},
        {"left of the screen, 100 pixels in", area.left() - 330, 30, 430, 350, true},
        {"left of the screen, 99 pixels in", area.left() - 331, 30, 430, 350, false},
        {"on the screen, but 42 by 7 pixels", 100, 100, 42, 7, false},
        {"a negative size", 600, 400, -430, -350, false},
        {"the largest numbers", kMax, kMax, kMax, kMax, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearProfile();
        const Values stored = Stored123({{"Settings/WinPosX", c.x},
                                         {"Settings/WinPosY", c.y},
                                         {"Settings/WinPosCX", c.cx},
                                         {"Settings/WinPosCY", c.cy}});
        Store(stored);
        VeskProgram program;
        ASSERT_TRUE(program.started);

        // The edges are added up only for kept cases, so the kMax row does not overflow in the
        // test itself.
        const CRect place = c.kept ? CRect(c.x, c.y, c.x + c.cx, c.y + c.cy) : ResetRect();
        EXPECT_EQ(WindowRect(program), place);
        // Read while the program runs: a start at the reset place must not yet have touched the
        // stored numbers.
        EXPECT_EQ(Stored().at("Settings/WinPosX").toInt(), c.x);
        EXPECT_EQ(Stored().at("Settings/WinPosCY").toInt(), c.cy);
        Exit(program);
        const std::vector<int> saved{Number("Settings/WinPosX"), Number("Settings/WinPosY"),
                                     Number("Settings/WinPosCX"), Number("Settings/WinPosCY")};
        // After the close the store holds the place the window really had, so a refused place is
        // now replaced by the reset one.
        EXPECT_EQ(saved, (std::vector<int>{place.left, place.top, place.Width(), place.Height()}));
    }
}

// A stored place larger than the screen (a bigger monitor, or another scale)
// starts cut to the available area, its title bar on the screen, and is saved
// so at the close.
TEST_F(SettingsTest, APlaceLargerThanTheScreenStartsCutToItsAvailableArea) {
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    const CRect area(a.left(), a.top(), a.left() + a.width(), a.top() + a.height());
    // In the first case the offset of 10 is lost, since a window cut to the full area has to begin
    // at its corner. In the last the width of 430 fits, so the left edge and width stay, while the
    // top moves down to the area's top and the height is cut to the area's.
    const struct {
        const char* what;
        int x, y, cx, cy;
        CRect start;
    } cases[] = {
        {"twice the area", a.left() + 10, a.top() + 10, 2 * a.width(), 2 * a.height(), area},
        {"20000 by 20000", 0, 0, 20000, 20000, area},
        {"as tall as two screens, its title bar above", a.left() + 40, a.top() - 600, 430,
         2 * a.height(), CRect(a.left() + 40, area.top, a.left() + 470, area.bottom)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearProfile();
        Store(Stored123({{"Settings/WinPosX", c.x},
                         {"Settings/WinPosY", c.y},
                         {"Settings/WinPosCX", c.cx},
                         {"Settings/WinPosCY", c.cy}}));
        VeskProgram program;
        ASSERT_TRUE(program.started);
        EXPECT_EQ(WindowRect(program), c.start);
        Exit(program);
        const std::vector<int> saved{Number("Settings/WinPosX"), Number("Settings/WinPosY"),
                                     Number("Settings/WinPosCX"), Number("Settings/WinPosCY")};
        // The cut size is what gets saved; the larger one is not kept for a later start on a
        // bigger screen.
        EXPECT_EQ(saved,
                  (std::vector<int>{c.start.left, c.start.top, c.start.Width(), c.start.Height()}));
    }
}

TEST_F(SettingsTest, ResetRegistrySettingsMovesTheWindowStoresTheDefaultsThenSaysSo) {
    Store(Stored123({{"Core/Save Window Settings", 0}}));
    VeskProgram program;
    ASSERT_TRUE(program.started);
    program.Frame()->m_settings.m_bSaveSettings = 0; // as the settings dialog leaves it
    program.Frame()->MoveWindow(70, 80, 500, 300);
    // The answer is queued before the command is sent, because the box comes up inside
    // SendCommand.
    CTestSeam::Get().AnswerMessageBox(IDOK);
    program.Frame()->SendCommand(ID_OPTIONS_RESET_REGISTRY);
    const Values atBox = Stored();
    const CRect rectAtBox = WindowRect(program);

    const auto& boxes = CTestSeam::Get().MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Your registry settings have been reset.");
    EXPECT_EQ(boxes[0].caption, "Vesk");
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    const CRect reset = ResetRect();
    // The window moves although both saving flags were off when the command came.
    EXPECT_EQ(rectAtBox, reset);
    EXPECT_TRUE(program.Frame()->IsWindowVisible());
    EXPECT_EQ(atBox.at("Core/Program ID").toString(), "Vesk Version 1.23");
    EXPECT_EQ(atBox.at("Core/Save Settings").toInt(), 1);
    EXPECT_EQ(atBox.at("Core/Save Window Settings").toInt(), 1);
    EXPECT_EQ(atBox.at("Settings/Max Memory").toInt(), 1);
    EXPECT_EQ(atBox.at("Settings/WinPosX").toInt(), reset.left);
    EXPECT_EQ(atBox.at("Settings/WinPosY").toInt(), reset.top);
    EXPECT_EQ(atBox.at("Settings/WinPosCX").toInt(), 430);
    EXPECT_EQ(atBox.at("Settings/WinPosCY").toInt(), 350);
    // The engine keeps its limit until the memory setting is next applied.
    EXPECT_EQ(program.Doc()->m_engine.m_nBufferLimit, 8388608u);
}

TEST_F(SettingsTest, AWorkAreaThatCannotBeHadIsReportedAndTheResetGoesOn) {
    // Installed before the program exists, since the first start already asks for the work area
    // while it resets. The box appears then too, so its answer is queued beforehand.
    CMainFrame::SetWorkAreaQuery([](CRect&) { return false; });
    CTestSeam::Get().AnswerMessageBox(IDOK);
    VeskProgram program;
    ASSERT_TRUE(program.started);

    const auto& boxes = CTestSeam::Get().MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "SystemParametersInfo Failed.");
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_OK));
    EXPECT_EQ(Marker(), "Vesk Version 1.23");
    // Without an area the window goes to the origin and is not centred: putting an area of 0 by 0
    // through the centring sum would have given -215, -175.
    EXPECT_EQ(WindowRect(program), CRect(0, 0, 430, 350));
}

} // namespace
