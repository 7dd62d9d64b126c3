#include "framework/ListCtrl.h"
#include "framework/ProgressCtrl.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidget>

namespace {

TEST(ProgressCtrl, MessagesBehaveAsTheControlDoes) {
    QWidget parent;
    CWnd owner(&parent);
    CProgressCtrl bar;
    // Before the control exists a message reaches nothing.
    EXPECT_EQ(bar.SendMessage(PBM_SETPOS, 40), 0);
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 10), &owner, 1));
    auto* widget = qobject_cast<QProgressBar*>(bar.GetSafeHwnd());

    struct Step {
        UINT msg;
        WPARAM w;
        LPARAM l;
        LRESULT result;
        int pos;
    };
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
        EXPECT_EQ(widget->value(), s.pos);
    }
    EXPECT_EQ(widget->maximum(), 100);
    EXPECT_EQ(bar.GetParent(), &owner);
}

TEST(ListCtrl, ReportListTakesColumnsAndRowsAndDoesNotSortOrEdit) {
    QWidget parent;
    QTreeWidget* tree = CListCtrl::CreateReportList(&parent, LVS_REPORT | LVS_SHOWSELALWAYS);
    CListCtrl list;
    list.Attach(tree);
    EXPECT_EQ(list.InsertColumn(0, "Filename", LVCFMT_LEFT, 200, 0), 0);
    EXPECT_EQ(list.InsertColumn(1, "Description", LVCFMT_LEFT, 200, 1), 1);
    ASSERT_EQ(list.GetColumnCount(), 2);
    EXPECT_EQ(list.GetColumnText(0), "Filename");
    EXPECT_EQ(list.GetColumnText(1), "Description");
    EXPECT_EQ(list.GetColumnWidth(0), 200);
    EXPECT_EQ(list.GetColumnWidth(1), 200);

    const char* names[] = {"zeta.txt", "photos.001", "photos.002"};
    for (int i = 0; i < 3; ++i) {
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
    EXPECT_EQ(list.GetItemText(2, 1), "");
    EXPECT_EQ(list.GetItemState(1, LVIS_STATEIMAGEMASK), 0x1000u);
    EXPECT_FALSE(tree->isSortingEnabled());
    EXPECT_EQ(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(tree->topLevelItem(0)->flags() & Qt::ItemIsEditable);

    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetColumnCount(), 2);
}

// The rows of pixels in the area that hold anything but the background.
int InkRows(const QImage& image, const QRect& area, QRgb background) {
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

TEST(ListCtrl, ARowShowsTheMarksAboveCapitalsWhole) {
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
    tree->clearSelection();
    tree->setCurrentItem(nullptr);
    QCoreApplication::processEvents();

    const QRect row = tree->visualItemRect(tree->topLevelItem(0));
    const QImage shown = tree->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = shown.pixel(row.right() - 2, row.top());
    // The same letters drawn where nothing cuts them.
    QImage free(200, 3 * row.height() + 40, QImage::Format_RGB32);
    free.fill(Qt::white);
    QPainter painter(&free);
    painter.setFont(tree->font());
    painter.setPen(Qt::black);
    painter.drawText(10, free.height() / 2, text);
    painter.end();
    const int whole = InkRows(free, free.rect(), qRgb(255, 255, 255));
    EXPECT_EQ(InkRows(shown, QRect(row.left(), row.top(), 150, row.height()), background), whole);
    // Every row is that tall, also one of plain letters.
    EXPECT_EQ(tree->visualItemRect(tree->topLevelItem(1)).height(), row.height());
}

} // namespace
