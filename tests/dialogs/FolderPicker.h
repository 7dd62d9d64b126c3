#pragma once

// For tests: drives the live folder picker as a user does.

#include "framework/DialogTestDriver.h"
#include "framework/OldStyleFileDialog.h"
#include "res/DialogIds.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <string>
#include <vector>

namespace folder_picker {

// The rows of the directory list, top to bottom.
inline std::vector<std::string> Rows(CWnd& picker) {
    auto& list = dialog_test::Control<QListWidget>(picker, IDC_FOLDER_DIRECTORIES);
    std::vector<std::string> rows;
    for (int i = 0; i < list.count(); ++i) {
        rows.push_back(list.item(i)->text().toStdString());
    }
    return rows;
}

// The path shown above the directory list.
inline std::string ShownPath(CWnd& picker) {
    return dialog_test::Control<QLabel>(picker, IDC_FOLDER_PATH).text().toStdString();
}

// Double-clicks the last row that reads text (subdirectories come after the
// components of the open directory).
inline void DoubleClick(CWnd& picker, const std::string& text) {
    auto& list = dialog_test::Control<QListWidget>(picker, IDC_FOLDER_DIRECTORIES);
    const auto items = list.findItems(QString::fromStdString(text), Qt::MatchExactly);
    ASSERT_FALSE(items.isEmpty()) << "no row " << text;
    QListWidgetItem* item = items.back();
    list.doItemsLayout(); // laid out at once, not when the event loop next runs
    list.scrollToItem(item);
    // A user's double-click: a click, then the second press of a double-click.
    const QPoint where = list.visualItemRect(item).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, where);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, where);
}

// Picks the drive with this text from the drives list, by keyboard.
inline void PickDrive(CWnd& picker, const std::string& drive) {
    auto& combo = dialog_test::Control<QComboBox>(picker, IDC_FOLDER_DRIVES);
    // The mounted volumes come in from a thread of their own: a user waits for them.
    const bool listed = QTest::qWaitFor(
        [&] { return combo.count() > 1 && combo.findText(QString::fromStdString(drive)) >= 0; },
        5000);
    EXPECT_TRUE(listed) << "the drives list did not come";
    const int index = combo.findText(QString::fromStdString(drive));
    ASSERT_GE(index, 0) << "no drive " << drive;
    // Move off the drive first, so that choosing it is a change.
    QTest::keyClick(&combo, index == 0 ? Qt::Key_End : Qt::Key_Home);
    dialog_test::Choose(picker, IDC_FOLDER_DRIVES, index);
}

} // namespace folder_picker
