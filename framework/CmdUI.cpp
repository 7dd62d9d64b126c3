/*
 * Applies what an update handler decides to each QAction added for the command, so its menu items
 * and toolbar buttons change together.
 */
#include "framework/CmdUI.h"

#include <QAction>
#include <QString>

void CCmdUI::Enable(BOOL bOn) {
    m_bEnableChanged = true;
    m_bEnabled = bOn;
    for (QAction* action : m_actions) {
        action->setEnabled(bOn != FALSE);
    }
}

void CCmdUI::SetCheck(int nCheck) {
    for (QAction* action : m_actions) {
        action->setCheckable(true);
        action->setChecked(nCheck != 0);
    }
}

void CCmdUI::SetText(const std::string& text) {
    for (QAction* action : m_actions) {
        QString newText = QString::fromStdString(text);
        const QString old = action->text();
        const qsizetype tab = old.indexOf('\t');
        if (!newText.contains('\t') && tab >= 0) {
            // Setting "Close" on "Open\tCtrl+O" gives "Close\tCtrl+O".
            newText += old.mid(tab);
        }
        action->setText(newText);
    }
}
