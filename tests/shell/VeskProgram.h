#pragma once

// The real program, started in the test process as `vesk` starts: the
// application object, InitInstance with a command line, under the test seam.
// The desktop files are not written; shell open requests are listened for
// only when asked.

#include "app/VeskDoc.h"
#include "app/VeskView.h"
#include "shell/MainFrame.h"
#include "shell/VeskApp.h"

#include "framework/TestSeam.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The settings file of the program, as a user would look at it.
inline QSettings Profile() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Orvane Software", "Vesk");
}

// Every test starts from an empty settings file.
inline void ClearProfile() {
    QSettings settings = Profile();
    settings.clear();
    settings.sync();
}

class VeskProgram {
public:
    explicit VeskProgram(std::vector<std::string> files = {}, bool bListen = false)
        : app(CVeskApp::Options{false, bListen, {}}) {
        std::vector<std::string> args{"vesk"};
        args.insert(args.end(), files.begin(), files.end());
        app.SetArguments(args);
        app.InitApplication();
        started = app.InitInstance();
    }

    CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(app.GetMainWnd()); }
    CVeskView* View() const {
        return Frame() != nullptr ? dynamic_cast<CVeskView*>(Frame()->GetActiveView()) : nullptr;
    }
    CVeskDoc* Doc() const { return View() != nullptr ? View()->GetDocument() : nullptr; }
    CListCtrl& List() const { return View()->GetListCtrl(); }

    // The idle pass of the event loop: the command-update handlers run.
    void Idle() { app.OnIdle(0); }

    QAction* MenuItem(UINT id) const {
        for (QAction* action : Frame()->GetCommandActions(id)) {
            if (qobject_cast<QMenu*>(action->parent()) != nullptr) {
                return action;
            }
        }
        return nullptr;
    }
    QWidget* ToolButton(int index) const {
        QToolBar* bar = Frame()->m_wndToolBar.GetToolBar();
        return bar->widgetForAction(Frame()->m_wndToolBar.GetButtonAction(index));
    }
    std::string Caption() const { return Frame()->GetWindowText(); }
    std::string Pane(int n) const { return Frame()->m_wndStatusBar.GetPaneText(n); }

    // The rows of the list, each as its two texts.
    std::vector<std::pair<std::string, std::string>> Rows() const {
        std::vector<std::pair<std::string, std::string>> rows;
        for (int i = 0; i < List().GetItemCount(); ++i) {
            rows.emplace_back(List().GetItemText(i, 0), List().GetItemText(i, 1));
        }
        return rows;
    }

    CVeskApp app;
    BOOL started = FALSE;
};

// Description files in both forms, and others, in a folder of their own.
class ArchiveFiles {
public:
    ArchiveFiles() { EXPECT_TRUE(m_dir.isValid()); }

    std::string Path(const std::string& name) const {
        return m_dir.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string Write(const std::string& name, const QByteArray& bytes) const {
        QFile file(QString::fromStdString(Path(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return Path(name);
    }
    // The binary form: "VESK", version 1, minimum version 1, count, name length, name.
    static QByteArray Binary(const QByteArray& storedName, quint16 count) {
        QByteArray bytes("VESK\x01\x01", 6);
        bytes.append(static_cast<char>(count & 0xFF)).append(static_cast<char>(count >> 8));
        const auto length = static_cast<quint16>(storedName.size());
        bytes.append(static_cast<char>(length & 0xFF)).append(static_cast<char>(length >> 8));
        return bytes + storedName;
    }
    // The text form: six lines ended by CR LF.
    static QByteArray Text(const QByteArray& storedName, int count) {
        return "TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=" + QByteArray::number(count) + "\r\n" +
               storedName + "\r\n\r\n";
    }

private:
    QTemporaryDir m_dir;
};
