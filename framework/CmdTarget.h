#pragma once

#include "framework/CmdUI.h"
#include "framework/WinDefs.h"

#include <functional>
#include <map>

// An object with a command table: command ids bound to handlers, and to
// command-update handlers that enable, check or rename the command's items.
//
// Bind in the constructor:
//     OnCommand(ID_FILE_NEW, this, &CMyView::OnFileNew);
//     OnUpdateCommand(ID_FILE_UNPACK, this, &CMyView::OnUpdateFileUnpack);
class CCmdTarget {
public:
    using CommandHandler = std::function<void()>;
    using UpdateHandler = std::function<void(CCmdUI*)>;

    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Offers a command to this target. nCode CN_COMMAND runs the handler,
    // CN_UPDATE_COMMAND_UI runs the update handler with pCmdUI, CN_QUERY_HANDLER
    // only asks whether a command handler exists. Returns true when handled.
    // Windows that route further (frame to view to document) override it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI);

    void OnCommand(UINT nID, CommandHandler handler);
    void OnUpdateCommand(UINT nID, UpdateHandler handler);

    template <class T> void OnCommand(UINT nID, T* target, void (T::*method)()) {
        OnCommand(nID, [target, method] { (target->*method)(); });
    }
    template <class T> void OnUpdateCommand(UINT nID, T* target, void (T::*method)(CCmdUI*)) {
        OnUpdateCommand(nID, [target, method](CCmdUI* ui) { (target->*method)(ui); });
    }

protected:
    // Looks in this object's own table only.
    BOOL DispatchOwn(UINT nID, int nCode, CCmdUI* pCmdUI);

private:
    std::map<UINT, CommandHandler> m_commands;
    std::map<UINT, UpdateHandler> m_updates;
};
