/*
 * Stands in for modal boxes and dialogs by handing out scripted answers, first in, first out, from
 * one queue per kind. Each Take method checks the thread, records or counts the call, and then
 * takes the next answer. An empty queue goes to Fail, and the caller gets a cancel or false.
 */
#include "framework/TestSeam.h"

#include "framework/FileDialog.h"
#include "framework/InterfaceThread.h"

#include <cstdio>

CTestSeam& CTestSeam::Get() {
    static CTestSeam seam;
    return seam;
}

// The enabled state and the failure reporter survive a reset.
void CTestSeam::Reset() {
    m_boxes.clear();
    m_fileDialogs.clear();
    m_nDialogs = 0;
    m_boxAnswers.clear();
    m_fileAnswers.clear();
    m_dialogAnswers.clear();
    CFileDialog::ForgetChosenFolder();
}

bool CTestSeam::OnInterfaceThread(const std::string& what) {
    if (CInterfaceThread::IsCurrent()) {
        return true;
    }
    // The caller returns before recording anything, so the lists and queues, which have no lock,
    // are not touched from another thread.
    Fail(what + " reached the seam off the interface thread");
    return false;
}

void CTestSeam::Fail(const std::string& what) {
    if (m_reporter) {
        m_reporter(what);
    } else {
        std::fprintf(stderr, "unexpected modal: %s\n", what.c_str());
    }
}

int CTestSeam::TakeMessageBox(const MessageBoxCall& call) {
    const std::string what = "message box \"" + call.text + "\" (caption \"" + call.caption + "\")";
    if (!OnInterfaceThread(what)) {
        return IDCANCEL;
    }
    m_boxes.push_back(call);
    if (m_boxAnswers.empty()) {
        Fail("unexpected " + what);
        return IDCANCEL;
    }
    // Moved out and removed before it is called, so a callback that raises another box gets the
    // next answer, not its own again.
    const MessageBoxCallback answer = std::move(m_boxAnswers.front());
    m_boxAnswers.pop_front();
    return answer(call);
}

// On false, answer is left as the caller passed it.
bool CTestSeam::TakeFileDialog(const FileDialogCall& call, FileDialogAnswer& answer) {
    if (!OnInterfaceThread("file dialog \"" + call.title + "\"")) {
        return false;
    }
    m_fileDialogs.push_back(call);
    if (m_fileAnswers.empty()) {
        Fail("unexpected file dialog \"" + call.title + "\"");
        return false;
    }
    answer = std::move(m_fileAnswers.front());
    m_fileAnswers.pop_front();
    return true;
}

bool CTestSeam::TakeDialog(const std::string& what, DialogCallback& callback) {
    if (!OnInterfaceThread("dialog " + what)) {
        return false;
    }
    ++m_nDialogs;
    if (m_dialogAnswers.empty()) {
        Fail("unexpected dialog " + what);
        return false;
    }
    callback = std::move(m_dialogAnswers.front());
    m_dialogAnswers.pop_front();
    return true;
}
