#pragma once

#include "framework/WinDefs.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CWnd;
#ifndef _WIN32
class QFileDialog;
#endif

// The one place where modal boxes and dialogs meet the tests.
//
// While the seam is enabled, no modal runs a loop of its own: every message box
// and file dialog is recorded and answered from the scripted answers, and every
// modal dialog's DoModal hands the live, initialised dialog to the next scripted
// callback. A modal that nothing was scripted for is reported to the failure
// reporter and answered IDCANCEL at once, so a test never blocks.
//
// The seam lives on the interface thread: a box raised on a worker reaches it
// only through the interface thread (see AfxMessageBox.h). A modal that comes
// here on another thread is reported and answered IDCANCEL.
class CTestSeam {
public:
    struct MessageBoxCall {
        std::string text;
        std::string caption;
        UINT style = 0;
    };

    struct FileDialogCall {
        bool bOpen = true;
        std::string title;
        DWORD flags = 0;
        // Label and pattern pairs, in order.
        std::vector<std::pair<std::string, std::string>> filters;
        std::string initialName;
        std::string defaultExt;
        std::string initialDir;
        std::string templateName;
        // The folder the dialog opened in.
        std::string startDir;
    };

    // A scripted file dialog answer: the button, and the name the user typed
    // (absolute, or relative to the dialog's directory). Or a callback that
    // drives the live dialog and returns the button.
    struct FileDialogAnswer {
        int result = IDOK;
        std::string typedName;
#ifndef _WIN32
        std::function<int(QFileDialog&)> drive;
#endif
    };

    using DialogCallback = std::function<int(CWnd& dialog)>;
    // Answers a message box: sees the box and returns the button.
    using MessageBoxCallback = std::function<int(const MessageBoxCall& box)>;
    using FailureReporter = std::function<void(const std::string& what)>;

    static CTestSeam& Get();

    void Enable(bool bOn = true) {
        m_bEnabled = bOn;
    }
    bool IsEnabled() const {
        return m_bEnabled;
    }
    void SetFailureReporter(FailureReporter reporter) {
        m_reporter = std::move(reporter);
    }
    // Forgets every recorded call and every answer left over, and the folder
    // the file dialogs remember (CFileDialog::ForgetChosenFolder).
    void Reset();

    // Scripting.
    void AnswerMessageBox(int result) {
        m_boxAnswers.push_back([result](const MessageBoxCall&) { return result; });
    }
    void AnswerMessageBox(MessageBoxCallback callback) {
        m_boxAnswers.push_back(std::move(callback));
    }
    void AnswerFileDialog(FileDialogAnswer answer) {
        m_fileAnswers.push_back(std::move(answer));
    }
    void AnswerFileDialog(int result, std::string typedName = {}) {
        FileDialogAnswer answer;
        answer.result = result;
        answer.typedName = std::move(typedName);
        m_fileAnswers.push_back(std::move(answer));
    }
    // The callback gets the dialog (cast it to its class) and returns IDOK or IDCANCEL;
    // the dialog then ends as if that button had been pressed.
    void ExpectDialog(DialogCallback callback) {
        m_dialogAnswers.push_back(std::move(callback));
    }
    template <class T> void ExpectDialog(std::function<int(T&)> callback) {
        ExpectDialog([this, callback](CWnd& wnd) {
            if (auto* dlg = dynamic_cast<T*>(&wnd)) {
                return callback(*dlg);
            }
            Fail("a dialog of another class was shown");
            return static_cast<int>(IDCANCEL);
        });
    }

    // What was shown, in order.
    const std::vector<MessageBoxCall>& MessageBoxes() const {
        return m_boxes;
    }
    const std::vector<FileDialogCall>& FileDialogs() const {
        return m_fileDialogs;
    }
    int DialogsShown() const {
        return m_nDialogs;
    }
    bool HasUnansweredScripts() const {
        return !m_boxAnswers.empty() || !m_fileAnswers.empty() || !m_dialogAnswers.empty();
    }

    // Used by the modals themselves.
    int TakeMessageBox(const MessageBoxCall& call);
    bool TakeFileDialog(const FileDialogCall& call, FileDialogAnswer& answer);
    // A file dialog that is answered as a modal dialog: recorded only.
    void RecordFileDialog(const FileDialogCall& call) {
        m_fileDialogs.push_back(call);
    }
    bool TakeDialog(const std::string& what, DialogCallback& callback);
    void Fail(const std::string& what);

private:
    // False, with a report, when a modal reached the seam off the interface thread.
    bool OnInterfaceThread(const std::string& what);

    bool m_bEnabled = false;
    FailureReporter m_reporter;
    std::vector<MessageBoxCall> m_boxes;
    std::vector<FileDialogCall> m_fileDialogs;
    int m_nDialogs = 0;
    std::deque<MessageBoxCallback> m_boxAnswers;
    std::deque<FileDialogAnswer> m_fileAnswers;
    std::deque<DialogCallback> m_dialogAnswers;
};
