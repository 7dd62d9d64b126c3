#pragma once

// Set-up and looks that the window's tests share: descriptions written as
// Vesk writes them, the parameters dialog answered as a user answers it, and
// what a folder and the message boxes show.

#include "dialogs/ArchiveParamsDlg.h"
#include "framework/DialogTestDriver.h"
#include "framework/TestSeam.h"
#include "platform/Path.h"
#include "res/DialogIds.h"

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

// A binary description of pieces pieces whose stored name is name; the
// counts are 16 bits, low byte first.
inline std::string BinaryDescription(const std::string& name, unsigned pieces) {
    std::string bytes = "VESK\x01\x01";
    bytes += static_cast<char>(pieces & 0xFF);
    bytes += static_cast<char>(pieces >> 8);
    bytes += static_cast<char>(name.size() & 0xFF);
    bytes += static_cast<char>(name.size() >> 8);
    return bytes + name;
}

// The parameters dialog with a disk size in bytes and a cluster of one byte,
// so that the room kept for the description is its exact length. The
// description goes onto the disks only when include is set; prompt asks for
// each disk; the checksum file (checked by default) is written only when
// checksums is set. The caller sets its own options after this and closes the
// dialog.
inline void AnswerSizeInBytes(CArchiveParamsDlg& d, const std::string& size, bool include,
                              bool prompt, bool checksums = false) {
    using namespace dialog_test;
    Click(d, IDC_DISK_USER);
    Type(d, IDC_SIZE, size);
    Click(d, IDC_CLUSTER_USER);
    Type(d, IDC_CLUSTER_SIZE, "1");
    if (!include) {
        Click(d, IDC_INCLUDE_DESCRIPTION);
    }
    if (prompt) {
        Click(d, IDC_PROMPT_EACH_FILE);
    }
    if (checksums !=
        ((d.GetDlgItem(IDC_WRITE_CHECKSUMS)->SendMessage(BM_GETSTATE) & BST_CHECKED) != 0)) {
        Click(d, IDC_WRITE_CHECKSUMS);
    }
}

// Whether the check box or radio button shows its check.
inline bool IsChecked(CWnd& dialog, int nID) {
    return (dialog.GetDlgItem(nID)->SendMessage(BM_GETSTATE) & BST_CHECKED) != 0;
}

// A piece's name as the next-disk dialog shows it: in upper case where file
// names have no case (Windows), else as it is.
inline std::string AsPromptShowsIt(std::string name) {
    if (!platform::kFileNamesHaveCase) {
        for (char& c : name) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return name;
}

// The names in a folder.
inline std::set<std::string> Files(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The text of every message box shown so far, in order.
inline std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : CTestSeam::Get().MessageBoxes()) {
        texts.push_back(box.text);
    }
    return texts;
}

} // namespace testing_support
