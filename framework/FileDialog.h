#pragma once

#include "framework/TestSeam.h"
#include "framework/Wnd.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
class QFileDialog;
#endif

#ifdef _WIN32
// <windows.h> has a structure of this name: the framework's own is renamed in
// every file, the system's keeps its name (framework/win32/Win32.h).
#define OPENFILENAME VeskOPENFILENAME
#endif

// A resource named by number where a name is expected.
inline const char* MAKEINTRESOURCE(int id) {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}
inline bool IS_INTRESOURCE(const char* name) {
    return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0;
}

// The parameter block of a file dialog, filled by the constructor and open to
// the caller before DoModal; lpstrFile holds the chosen path afterwards.
struct OPENFILENAME {
    DWORD Flags = 0;
    std::string lpstrFile;
    std::string lpstrTitle;
    std::string lpstrDefExt;
    std::string lpstrInitialDir;
    const char* lpTemplateName = nullptr;
};

// The open and save dialog (QFileDialog, not the desktop's own, so that tests
// can drive it). The filter is "label|pattern|label|pattern||", patterns of
// one label separated by ';'. A name typed without an extension gets the
// default one. With OFN_ENABLETEMPLATE and without OFN_EXPLORER the dialog is
// the old-style one: its controls carry the old dialog's control ids
// (1152 file name, 1090 its label, 1120 file list, 1121 directory list,
// 1136 file types, 1089 their label, 1137 drives, 1038 help, 1040 read-only,
// 1 OK, 2 Cancel) and its list shows directories only. When the template it
// names is registered, it is that template's dialog (COldStyleFileDialog):
// under the test seam it is recorded among the file dialogs and then answered
// as a modal dialog (CTestSeam::ExpectDialog), with the live dialog.
//
// Where a dialog opens (StartFolder): the folder the caller proposed
// (ProposeStartFolder, or lpstrInitialDir) when it exists; else the folder of
// an absolute lpstrFile when that exists; else the folder of the last file or
// folder the user chose with OK in any file dialog or folder picker during
// this run; else the current folder. No dialog ever changes the process's
// current folder: a relative path typed elsewhere keeps its meaning, and a
// removable disk is not kept busy.
class CFileDialog : public CWnd {
public:
    CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr,
                const char* lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                const char* lpszFilter = nullptr, CWnd* pParentWnd = nullptr);
    ~CFileDialog() override;

    virtual int DoModal();
    // Runs once the dialog's controls exist, before the user sees it.
    virtual BOOL OnInitDialog();

    std::string GetPathName() const { return m_ofn.lpstrFile; }
    std::string GetFileName() const;
    std::string GetFileTitle() const;
    std::string GetFileExt() const;
    bool IsOpenDialog() const { return m_bOpenFileDialog; }
    const std::vector<std::pair<std::string, std::string>>& GetFilters() const { return m_filters; }

    OPENFILENAME m_ofn;

    // Opens the dialog in this folder when it exists (a relative one is taken
    // from the current folder); a missing or empty one is passed over. Sets
    // m_ofn.lpstrInitialDir.
    void ProposeStartFolder(const std::string& folder);
    // The folder the dialog opens in, absolute; see above.
    std::string StartFolder() const;
    // Forgets the folder of the last choice made with OK during this run (the
    // test seam does at each reset).
    static void ForgetChosenFolder();

    // Splits "A|*.a|B|*.b||" into label and pattern pairs.
    static std::vector<std::pair<std::string, std::string>> ParseFilter(const char* filter);

    // For the window the dialog runs in (its QFileDialog or COldStyleFileDialog).
    // The full path for a name typed in directory dir, with the default extension.
    std::string Resolve(const std::string& dir, const std::string& typed) const;
    // The checks of the flags on a chosen path, with their questions to the
    // user. False keeps the dialog open.
    bool Accepts(const std::string& path);

private:
    // The old-style dialog on the registered template lpTemplateName names.
    int DoModalOldStyle(UINT nIDTemplate);
    // What the test seam records of this dialog.
    CTestSeam::FileDialogCall SeamCall() const;
    // The template of the old-style dialog, or 0 when the QFileDialog serves.
    UINT OldStyleTemplate() const;
#ifndef _WIN32
    void Configure(QFileDialog& dialog);
#endif
    // Keeps the folder of the path chosen with OK for the next dialog.
    void RememberChoice() const;
    static bool IsOldStyle(DWORD flags);
    // Each half of the framework, paths as its file system names them: an
    // existing folder, absolute and clean ("" for anything else); the
    // absolute, clean folder a path is in; the current folder; a name typed
    // in folder dir as an absolute, clean path; a file, anything at a path.
    static std::string ExistingFolder(const std::string& path);
    static bool IsAbsolutePath(const std::string& path);
    static std::string FolderOfPath(const std::string& path);
    static std::string CurrentFolder();
    static std::string PathIn(const std::string& dir, const std::string& typed);
    static bool IsFilePath(const std::string& path);
    static bool PathExists(const std::string& path);

    BOOL m_bOpenFileDialog;
    CWnd* m_pParentWnd;
    std::vector<std::pair<std::string, std::string>> m_filters;
};
