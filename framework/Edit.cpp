/*
 * Carries out edit-control calls and messages on a Qt line edit. SendMessage turns the edit
 * messages into the same methods a caller may use directly and passes the rest to CWnd. The limit
 * lives either in a CEditValidator or in the line edit's own maximum length; LimitText and
 * GetLimitText must choose between them by the same test.
 */
#include "framework/Edit.h"

#include "framework/ControlDefs.h"
#include "framework/EditValidator.h"

#include <QLineEdit>

QLineEdit* CEdit::Edit() const {
    // nullptr when there is no widget or it is not a line edit; each caller checks for this.
    return qobject_cast<QLineEdit*>(GetSafeHwnd());
}

void CEdit::LimitText(int nChars) {
    QLineEdit* edit = Edit();
    if (edit == nullptr) {
        return;
    }
    // A dialog's edits refuse the keys past the limit and keep a longer text
    // set by the program; other line edits cut it.
    if (auto* rules = dynamic_cast<CEditValidator*>(const_cast<QValidator*>(edit->validator()))) {
        rules->SetLimit(nChars);
    } else {
        // Zero and negative both mean the largest limit, as in SetLimit.
        edit->setMaxLength(nChars <= 0 ? CEditValidator::kLargestLimit : nChars);
    }
}

int CEdit::GetLimitText() const {
    const QLineEdit* edit = Edit();
    if (edit == nullptr) {
        return 0;
    }
    if (const auto* rules = dynamic_cast<const CEditValidator*>(edit->validator())) {
        return rules->Limit();
    }
    return edit->maxLength();
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly) {
    QLineEdit* edit = Edit();
    if (edit == nullptr) {
        return FALSE;
    }
    edit->setReadOnly(bReadOnly != FALSE);
    return TRUE;
}

LRESULT CEdit::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case EM_LIMITTEXT:
        LimitText(static_cast<int>(wParam));
        return 0;
    case EM_GETLIMITTEXT:
        return GetLimitText();
    case EM_SETREADONLY:
        return SetReadOnly(wParam != 0 ? TRUE : FALSE);
    default:
        return CWnd::SendMessage(message, wParam, lParam);
    }
}
