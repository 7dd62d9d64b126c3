// The application's desktop parts on Windows: the description-file type in
// the user's shell, and shell open requests over the user's pipe.
#include "shell/VeskApp.h"

#include "shell/win32/ShellFileTypes.h"
#include "shell/win32/ShellOpenServer.h"

#include "framework/Wnd.h"

#include "platform/win32/WideText.h"

#include <windows.h>

void CVeskApp::RegisterShellFileTypes(BOOL) {
    CSingleDocTemplate* docTemplate = GetFirstDocTemplate();
    if (!m_options.bRegisterDesktop || docTemplate == nullptr) {
        return;
    }
    std::string extension;
    std::string typeId;
    std::string typeName;
    docTemplate->GetDocString(extension, CSingleDocTemplate::filterExt);
    docTemplate->GetDocString(typeId, CSingleDocTemplate::regFileTypeId);
    docTemplate->GetDocString(typeName, CSingleDocTemplate::regFileTypeName);
    const std::wstring program = m_options.strProgramPath.empty()
                                     ? CShellFileTypes::ProgramPath()
                                     : platform::Widen(m_options.strProgramPath);
    if (extension.empty() || typeId.empty() || program.empty()) {
        return;
    }
    // Registry writes that fail are not reported: the program runs as well
    // without its file type.
    CShellFileTypes::Register(CShellFileTypes::Values(program, extension, typeId, typeName));
}

void CVeskApp::EnableShellOpen() {
    if (!m_options.bListenForShellOpen || m_shellOpen) {
        return;
    }
    m_shellOpen =
        std::make_unique<CShellOpenServer>([this](const std::string& path) { OnShellOpen(path); });
    // Another copy already listening keeps the requests; this one runs on.
    m_shellOpen->Listen();
}
