#pragma once

#include "framework/DataExchange.h"
#include "framework/DialogTemplate.h"
#include "framework/Wnd.h"

#ifndef _WIN32
class QDialog;
#endif

// A modal dialog on a numbered dialog template (see DialogTemplate.h).
//
// A dialog class passes its template number to the constructor, binds its
// click handlers by control id in its constructor with OnCommand (the command
// table of CCmdTarget), exchanges its members with the controls in
// DoDataExchange, and may extend OnInitDialog, OnOK and OnCancel:
//
//     CSettingsDlg::CSettingsDlg() : CDialog(IDD_SETTINGS) {
//         OnCommand(IDC_SAVE_ON_EXIT, this, &CSettingsDlg::OnSaveOnExit);
//     }
//     void CSettingsDlg::DoDataExchange(CDataExchange* pDX) {
//         CDialog::DoDataExchange(pDX);
//         DDX_Control(pDX, IDC_MEMORY, m_comboMemory);
//         DDX_CBIndex(pDX, IDC_MEMORY, m_nMemoryChoice);
//     }
//
// DoModal builds the window from the template, runs OnInitDialog, and returns
// IDOK or IDCANCEL. The OK button (id 1), Enter on the default button, runs
// OnOK: the exchange back, and the dialog closes only if it succeeded. The
// Cancel button (id 2), Esc and the close box run OnCancel: closed, no exchange.
// A command handler bound to 1 or 2 replaces OnOK or OnCancel.
//
// While the test seam is enabled, DoModal runs no loop: it shows the
// initialised dialog offscreen and hands it to the next callback that the test
// gave CTestSeam::ExpectDialog (see TestSeam.h). The callback clicks and types;
// it ends the dialog by clicking OK or Cancel, or returns IDOK or IDCANCEL to
// have the matching button pressed. With no callback scripted the test fails
// at once and DoModal returns IDCANCEL.
class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    virtual int DoModal();
    // Ends the modal run with this result; DoModal returns it.
    void EndDialog(int nResult);

    // The framework's standard initialisation: fills the combo boxes and list
    // boxes from the template, moves the members into the controls
    // (UpdateData(FALSE)) and focuses the first control with a tab stop.
    // Returns TRUE.
    virtual BOOL OnInitDialog();
    // FALSE moves the members into the controls; TRUE moves the controls into
    // the members and runs the checks, returning FALSE when one failed.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    UINT GetTemplateId() const { return m_nIDTemplate; }
    // The template's controls in order, valid while the dialog is open.
    const DialogTemplate* GetTemplate() const { return m_pTemplate; }
    // A rectangle in the dialog's units, in pixels of its font; empty while
    // the dialog is not open.
    CRect MapDialogRect(const CRect& units) const;
#ifndef _WIN32
    // The dialog's window while it is open, else nullptr.
    QDialog* GetDialogWidget() const;
#endif

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();
#ifdef _WIN32
    // A control's notification other than a click (a list's double-click, a
    // combo's new choice), by the control's id and the system's code. TRUE
    // when it was taken.
    virtual BOOL OnControlNotify(int nID, int nCode);
#endif

private:
    friend class CDialogWindow;

    bool Create();
    void Destroy();
    // DoModal under the test seam, once the dialog has been made (or failed to be).
    int AnswerFromSeam(bool bCreated);
    void AddInitItems(const DialogItem& item);
    // A click on the control with this id: its handler, else OK or Cancel.
    void OnControlClicked(int nID);
#ifdef _WIN32
    friend struct CDialogProc;
#endif

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    const DialogTemplate* m_pTemplate = nullptr;
    int m_nModalResult = -1;
    bool m_bEnded = false;
    bool m_bInLoop = false;
};
