#pragma once

// For tests: drives the live folder picker as a user does, through the
// framework's test driver, the same on both builds.

#include "framework/DialogTestDriver.h"
#include "platform/Path.h"
#include "res/DialogIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace folder_picker {

// The rows of the directory list, top to bottom. The Windows half shows each
// level further in by blanks before the name: the names are compared.
inline std::vector<std::string> Rows(CWnd& picker) {
    std::vector<std::string> rows = dialog_test::Items(picker, IDC_FOLDER_DIRECTORIES);
    for (std::string& row : rows) {
        row.erase(0, row.find_first_not_of(' '));
    }
    return rows;
}

// The path shown above the directory list.
inline std::string ShownPath(CWnd& picker) {
    return dialog_test::Text(picker, IDC_FOLDER_PATH);
}

// The root of the drive that holds path: "/" on POSIX, "Z:\" and the like on Windows.
inline std::string RootOf(const std::string& path) {
    return path.substr(0, platform::RootLength(path));
}

// Double-clicks the last row that reads text (subdirectories come after the
// components of the open directory).
inline void DoubleClick(CWnd& picker, const std::string& text) {
    const std::vector<std::string> rows = Rows(picker);
    const auto found = std::find(rows.rbegin(), rows.rend(), text);
    ASSERT_NE(found, rows.rend()) << "no row " << text;
    dialog_test::DoubleClickRow(picker, IDC_FOLDER_DIRECTORIES,
                                static_cast<int>(rows.rend() - found) - 1);
}

// Picks the drive that reads text from the drives list, by keyboard.
inline void PickDrive(CWnd& picker, const std::string& drive) {
    const auto indexOf = [&] {
        const std::vector<std::string> items = dialog_test::Items(picker, IDC_FOLDER_DRIVES);
        const auto found = std::find(items.begin(), items.end(), drive);
        return found == items.end() ? -1 : static_cast<int>(found - items.begin());
    };
    // The mounted volumes come in from a thread of their own: a user waits for them.
    EXPECT_TRUE(dialog_test::WaitFor(
        [&] { return dialog_test::Items(picker, IDC_FOLDER_DRIVES).size() > 1 && indexOf() >= 0; },
        5000))
        << "the drives list did not come";
    const int index = indexOf();
    ASSERT_GE(index, 0) << "no drive " << drive;
    // Move off the drive first, so that choosing it is a change.
    dialog_test::Key(picker, IDC_FOLDER_DRIVES,
                     index == 0 ? dialog_test::Keys::End : dialog_test::Keys::Home);
    dialog_test::Choose(picker, IDC_FOLDER_DRIVES, index);
}

} // namespace folder_picker
