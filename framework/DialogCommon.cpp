// The dialog's part that talks to no window system: data exchange and the
// buttons that end it.
#include "framework/Dialog.h"

#include "framework/DataExchange.h"
#include "framework/TestSeam.h"

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CDataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
    if (UpdateData(TRUE)) {
        EndDialog(IDOK);
    }
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnControlClicked(int nID) {
    if (OnCmdMsg(static_cast<UINT>(nID), CN_COMMAND, nullptr)) {
        return;
    }
    if (nID == IDOK) {
        OnOK();
    } else if (nID == IDCANCEL) {
        OnCancel();
    }
}

// A modal dialog under the test seam, made but never run in a loop: the test
// answers it, and a dialog the answer leaves open fails the test.
int CDialog::AnswerFromSeam(bool bCreated) {
    CTestSeam& seam = CTestSeam::Get();
    const std::string what = std::to_string(m_nIDTemplate) + " \"" + m_pTemplate->caption + "\"";
    CTestSeam::DialogCallback callback;
    int result = IDCANCEL;
    if (bCreated && seam.TakeDialog(what, callback)) {
        const int answer = callback(*this);
        if (!m_bEnded && IsWindow()) {
            OnControlClicked(answer == IDOK ? IDOK : IDCANCEL);
        }
        if (m_bEnded) {
            result = m_nModalResult;
        } else {
            seam.Fail("dialog " + what + " did not close");
        }
    }
    Destroy();
    return result;
}

// The strings a list or combo box of the template starts with.
void CDialog::AddInitItems(const DialogItem& item) {
    if (item.initItems.empty()) {
        return;
    }
    CWnd* control = GetDlgItem(item.id);
    for (const std::string& text : item.initItems) {
        const UINT message = item.kind == DialogItemKind::ListBox ? LB_ADDSTRING : CB_ADDSTRING;
        control->SendMessage(message, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}
