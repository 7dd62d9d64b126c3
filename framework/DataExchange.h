#pragma once

#include "framework/WinDefs.h"

#include <string>

class CWnd;

// One run of a dialog's data exchange: members to controls (m_bSaveAndValidate
// FALSE) or controls to members with their checks (TRUE). A check that fails
// tells the user, puts the focus on the control and ends the run: UpdateData
// then returns FALSE and the members after the failing one keep their values.
class CDataExchange {
public:
    // pDlgWnd: the dialog whose controls take part.
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    // The control with this id, remembered for the checks that follow it.
    CWnd* PrepareCtrl(int nIDC);
    CWnd* PrepareEditCtrl(int nIDC);
    // Ends the run as failed, with the focus on the last control prepared.
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    int m_idLastControl = 0;
    bool m_bEditLastControl = false;
};

// Thrown by CDataExchange::Fail and caught by UpdateData.
struct CDataExchangeFailure {};

// Text of an edit (or any window) and a string.
void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value);
// Check state of a check box or radio button: 0, 1, or 2 for indeterminate.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// Selected index of a combo box; -1 for no selection.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
// Binds a control object to the dialog's control, once; it then works on that control.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// After DDX_Text on an edit: limits what the user can type on the way in;
// refuses a longer text on the way out.
void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int nChars);
