/*
 * Sends each command to the main frame, and reports Unpack as enabled when, after one idle pass,
 * the command has at least one action and not one of its actions is disabled.
 */
#include "RunningApp.h"

#include "res/ResourceIds.h"

#include "framework/WinApp.h"

#include <QAction>

void RunningApp::New() const {
    Command(ID_FILE_NEW);
}
void RunningApp::Open() const {
    Command(ID_FILE_OPEN);
}
void RunningApp::Unpack() const {
    Command(ID_FILE_UNPACK);
}
void RunningApp::Settings() const {
    Command(ID_OPTIONS_SETTINGS);
}

bool RunningApp::UnpackEnabled() const {
    const_cast<CVeskApp&>(m_app).OnIdle(0);
    const std::vector<QAction*> actions = Frame().GetCommandActions(ID_FILE_UNPACK);
    for (QAction* action : actions) {
        if (!action->isEnabled()) {
            return false;
        }
    }
    return !actions.empty();
}
