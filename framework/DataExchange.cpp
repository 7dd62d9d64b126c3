/*
 * Moves values between a dialog's controls and its members, in the direction m_bSaveAndValidate
 * gives. Each DDX_ function prepares its control through the CDataExchange, which remembers the
 * id; a DDV_ check after it relies on that memory, so it must directly follow the exchange of its
 * own control. A failed check leaves the run by an exception.
 */
#include "framework/DataExchange.h"

#include "framework/AfxMessageBox.h"
#include "framework/Wnd.h"

CWnd* CDataExchange::PrepareCtrl(int nIDC) {
    m_idLastControl = nIDC;
    m_bEditLastControl = false;
    return m_pDlgWnd->GetDlgItem(nIDC);
}

CWnd* CDataExchange::PrepareEditCtrl(int nIDC) {
    CWnd* control = PrepareCtrl(nIDC);
    // Set after PrepareCtrl, which clears it.
    m_bEditLastControl = true;
    return control;
}

void CDataExchange::Fail() {
    if (m_bSaveAndValidate) {
        // The focus moves only when saving, when the user has an entry to correct.
        if (CWnd* control = m_pDlgWnd->GetDlgItem(m_idLastControl)) {
            control->SetFocus();
        }
    }
    throw CDataExchangeFailure{};
}

void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value) {
    CWnd* control = pDX->PrepareEditCtrl(nIDC);
    if (control == nullptr) {
        // A control missing from the dialog leaves the value as it was.
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = control->GetWindowText();
    } else {
        control->SetWindowText(value);
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    CWnd* control = pDX->PrepareCtrl(nIDC);
    if (control == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(control->SendMessage(BM_GETCHECK));
    } else {
        control->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    CWnd* control = pDX->PrepareCtrl(nIDC);
    if (control == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        index = static_cast<int>(control->SendMessage(CB_GETCURSEL));
    } else {
        // Widened as a signed value first, so that -1 reaches the combo box as -1 and clears the
        // selection.
        control->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(static_cast<LPARAM>(index)));
    }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // Later runs of the exchange come through here again, and the binding made by the first one
    // stays.
    if (rControl.IsWindow()) {
        return;
    }
    CWnd* control = pDX->PrepareCtrl(nIDC);
    if (control != nullptr) {
        rControl.Attach(control->GetSafeHwnd(), false);
    }
}

void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int nChars) {
    if (!pDX->m_bEditLastControl) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        // A text of exactly nChars passes.
        if (static_cast<int>(value.size()) > nChars) {
            AfxMessageBox("Enter no more than " + std::to_string(nChars) + " characters.",
                          MB_OK | MB_ICONINFORMATION);
            pDX->Fail();
        }
        return;
    }
    if (CWnd* control = pDX->m_pDlgWnd->GetDlgItem(pDX->m_idLastControl)) {
        control->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars));
    }
}
