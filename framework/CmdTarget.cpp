/*
 * Keeps two tables from command id to handler, one for running commands and one for updating their
 * items, and dispatches from them. Binding an id again replaces its handler.
 */
#include "framework/CmdTarget.h"

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) {
    return DispatchOwn(nID, nCode, pCmdUI);
}

void CCmdTarget::OnCommand(UINT nID, CommandHandler handler) {
    m_commands[nID] = std::move(handler);
}

void CCmdTarget::OnUpdateCommand(UINT nID, UpdateHandler handler) {
    m_updates[nID] = std::move(handler);
}

BOOL CCmdTarget::DispatchOwn(UINT nID, int nCode, CCmdUI* pCmdUI) {
    if (nCode == CN_UPDATE_COMMAND_UI) {
        const auto it = m_updates.find(nID);
        if (it == m_updates.end() || pCmdUI == nullptr) {
            return FALSE;
        }
        // Copied: a handler may rebind the table it came from.
        const UpdateHandler handler = it->second;
        handler(pCmdUI);
        return TRUE;
    }
    const auto it = m_commands.find(nID);
    if (it == m_commands.end()) {
        return FALSE;
    }
    // Another code, such as CN_QUERY_HANDLER, runs nothing and only learns from the TRUE below
    // that a handler is bound.
    if (nCode == CN_COMMAND) {
        const CommandHandler handler = it->second;
        handler();
    }
    return TRUE;
}
