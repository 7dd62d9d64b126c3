/*
 * Runs the progress bar and the list control against real native controls, Win32 ones on Windows
 * and Qt widgets elsewhere. Host supplies the top-level window they live in. The progress test
 * sends a chain of messages and compares the wrapper's answer with what the control itself shows;
 * the list tests attach a CListCtrl to a report list made beforehand and read back columns, rows
 * and states. The last test looks at drawn pixels and applies to the Qt half alone.
 */
#include "framework/ListCtrl.h"
#include "framework/ProgressCtrl.h"

#include <gtest/gtest.h>

#ifdef _WIN32
// The system's headers without the macros that would rename the framework's calls.
#include "framework/win32/Win32.h"
#else
#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidget>
#endif

namespace {

// A top-level window for controls to live in, gone with the object.
class Host {
public:
#ifdef _WIN32
    // STATIC is a window class the system already has, so nothing needs registering first.
    Host()
        : m_hWnd(CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr)) {}
    ~Host() {
        // Destroying the window also destroys the child windows still in it.
        DestroyWindow(m_hWnd);
    }
    HWND Window() const {
        return m_hWnd;
    }

private:
    HWND m_hWnd;
#else
    QWidget* Window() {
        return &m_parent;
    }

private:
    QWidget m_parent;
#endif
};

// What the bar shows: its position and the top of its range.
int ShownPosition(CProgressCtrl& bar) {
#ifdef _WIN32
    // Asks the control directly, past the wrapper, so that a wrapper that only remembers its own
    // number would be caught.
    return static_cast<int>(SendMessageW(bar.GetSafeHwnd(), PBM_GETPOS, 0, 0));
#else
    return qobject_cast<QProgressBar*>(bar.GetSafeHwnd())->value();
#endif
}

int ShownMaximum(CProgressCtrl& bar) {
#ifdef _WIN32
    // With FALSE as its first argument the message returns the upper limit of the range; TRUE
    // would return the lower one.
    return static_cast<int>(SendMessageW(bar.GetSafeHwnd(), PBM_GETRANGE, FALSE, 0));
#else
    return qobject_cast<QProgressBar*>(bar.GetSafeHwnd())->maximum();
#endif
}

TEST(ProgressCtrl, MessagesBehaveAsTheControlDoes) {
    Host host;
    // Declared after host, so that the wrapper goes before the window it refers to.
    CWnd owner(host.Window());
    CProgressCtrl bar;
    // Before the control exists a message reaches nothing.
    EXPECT_EQ(bar.SendMessage(PBM_SETPOS, 40), 0);
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 10), &owner, 1));

    // One message with its arguments, the value it must return, and the position the bar must have
    // afterwards.
    struct Step {
        UINT msg;
        WPARAM w;
        LPARAM l;
        LRESULT result;
        int pos;
    };
    // The steps build on each other and cannot be reordered. Setting the range returns the old
    // one, 0x640000, with the maximum 100 in the high word and the minimum 0 in the low word.
    // Setting or stepping the position returns the position before the change. Stepping past the
    // end carries the excess over: 100 + 1 gives 1, and in the last step 80 + 30 = 110 gives 10.
    const Step steps[] = {
        {PBM_SETRANGE, 0, 0x640000, MAKELPARAM(0, 100), 0}, // range 0..100
        {PBM_SETSTEP, 1, 0, 10, 0},                         // default step was 10
        {PBM_STEPIT, 0, 0, 0, 1},
        {PBM_SETPOS, 99, 0, 1, 99},
        {PBM_STEPIT, 0, 0, 99, 100},
        {PBM_STEPIT, 0, 0, 100, 1},   // past the end: starts over
        {PBM_SETPOS, 150, 0, 1, 100}, // clamped to the range
        {PBM_SETPOS, static_cast<WPARAM>(-5), 0, 100, 0},
        {PBM_SETSTEP, 30, 0, 1, 0},
        {PBM_STEPIT, 0, 0, 0, 30},
        {PBM_SETPOS, 80, 0, 30, 80},
        {PBM_STEPIT, 0, 0, 80, 10},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(bar.SendMessage(s.msg, s.w, s.l), s.result) << "message " << s.msg;
        EXPECT_EQ(bar.GetPos(), s.pos) << "message " << s.msg;
        EXPECT_EQ(ShownPosition(bar), s.pos);
    }
    EXPECT_EQ(ShownMaximum(bar), 100);
    EXPECT_EQ(bar.GetParent(), &owner);
}

TEST(ListCtrl, ReportListTakesColumnsAndRowsAndDoesNotSortOrEdit) {
    Host host;
#ifdef _WIN32
    // The system's list view in report mode, as the list view makes it.
    HWND tree =
        CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 400,
                        200, host.Window(), nullptr, GetModuleHandleW(nullptr), nullptr);
#else
    QTreeWidget* tree = CListCtrl::CreateReportList(host.Window(), LVS_REPORT | LVS_SHOWSELALWAYS);
#endif
    CListCtrl list;
    // The list takes over a control that already exists instead of creating one.
    list.Attach(tree);
    EXPECT_EQ(list.InsertColumn(0, "Filename", LVCFMT_LEFT, 200, 0), 0);
    EXPECT_EQ(list.InsertColumn(1, "Description", LVCFMT_LEFT, 200, 1), 1);
    ASSERT_EQ(list.GetColumnCount(), 2);
    EXPECT_EQ(list.GetColumnText(0), "Filename");
    EXPECT_EQ(list.GetColumnText(1), "Description");
    EXPECT_EQ(list.GetColumnWidth(0), 200);
    EXPECT_EQ(list.GetColumnWidth(1), 200);

    // "zeta.txt" goes in first, so a list that sorted its rows would move it away from row 0.
    const char* names[] = {"zeta.txt", "photos.001", "photos.002"};
    for (int i = 0; i < 3; ++i) {
        // The state image index sits in bits 12 to 15, so index 1 reads back below as 0x1000.
        EXPECT_EQ(list.InsertItem(LVIF_TEXT | LVIF_STATE, i, names[i], INDEXTOSTATEIMAGEMASK(1),
                                  LVIS_STATEIMAGEMASK),
                  i);
    }
    EXPECT_TRUE(list.SetItemText(0, 1, "Source File"));
    EXPECT_FALSE(list.SetItemText(5, 1, "no such row"));
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 0), "zeta.txt");
    EXPECT_EQ(list.GetItemText(0, 1), "Source File");
    EXPECT_EQ(list.GetItemText(2, 0), "photos.002");
    // A cell that was never set reads back as empty text.
    EXPECT_EQ(list.GetItemText(2, 1), "");
    EXPECT_EQ(list.GetItemState(1, LVIS_STATEIMAGEMASK), 0x1000u);
#ifndef _WIN32
    // The Qt half's own list; on Windows the list view's style says so.
    EXPECT_FALSE(tree->isSortingEnabled());
    EXPECT_EQ(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(tree->topLevelItem(0)->flags() & Qt::ItemIsEditable);
#endif

    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    // Deleting the items takes the rows away and leaves the columns.
    EXPECT_EQ(list.GetColumnCount(), 2);
}

#ifndef _WIN32
// The rows of pixels in the area that hold anything but the background.
int InkRows(const QImage& image, const QRect& area, QRgb background) {
    // A row counts once however many of its pixels differ, hence the break. QRect's bottom and
    // right are the last pixels inside the area, so both loops include them.
    int rows = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != background) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}
#endif

TEST(ListCtrl, ARowShowsTheMarksAboveCapitalsWhole) {
#ifdef _WIN32
    GTEST_SKIP() << "the system's list view draws its rows at the font's height; the rows "
                    "grown to what the font draws are the Qt half's own";
#else
    QWidget parent;
    parent.resize(400, 200);
    QTreeWidget* tree = CListCtrl::CreateReportList(&parent, LVS_REPORT | LVS_SHOWSELALWAYS);
    tree->setGeometry(0, 0, 400, 200);
    CListCtrl list;
    list.Attach(tree);
    list.InsertColumn(0, "Filename", LVCFMT_LEFT, 200, 0);
    const QString text = QString::fromUtf8("ÜÅÉ");
    list.InsertItem(0, text.toStdString());
    list.InsertItem(1, "photos.001");
    parent.show();
    // A selected or current row may be drawn with a highlight or focus frame, which InkRows would
    // count as ink.
    tree->clearSelection();
    tree->setCurrentItem(nullptr);
    // Lets the pending layout and paint events run before the row is measured and grabbed.
    QCoreApplication::processEvents();

    const QRect row = tree->visualItemRect(tree->topLevelItem(0));
    const QImage shown = tree->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Sampled near the right end of the row, clear of the short text at its left.
    const QRgb background = shown.pixel(row.right() - 2, row.top());
    // The same letters drawn where nothing cuts them.
    QImage free(200, 3 * row.height() + 40, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it must be filled before anything is counted.
    free.fill(Qt::white);
    QPainter painter(&free);
    painter.setFont(tree->font());
    painter.setPen(Qt::black);
    // The y given is the baseline. Half the height of an image taller than three rows leaves room
    // for the marks above and the strokes below.
    painter.drawText(10, free.height() / 2, text);
    painter.end();
    const int whole = InkRows(free, free.rect(), qRgb(255, 255, 255));
    // If the row cut off the top of the marks, fewer pixel rows would hold ink here than in the
    // free drawing.
    EXPECT_EQ(InkRows(shown, QRect(row.left(), row.top(), 150, row.height()), background), whole);
    // Every row is that tall, also one of plain letters.
    EXPECT_EQ(tree->visualItemRect(tree->topLevelItem(1)).height(), row.height());
#endif
}

} // namespace
