#include "framework/EditValidator.h"

#include <QLineEdit>

#include <algorithm>

namespace {

qsizetype NonDigits(const QString& text) {
    return std::count_if(text.begin(), text.end(), [](QChar c) { return c < u'0' || c > u'9'; });
}

} // namespace

CEditValidator::CEditValidator(bool bDigitsOnly, QLineEdit* edit)
    : QValidator(edit), m_bDigitsOnly(bDigitsOnly), m_strCurrent(edit->text()) {
    connect(edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_strCurrent = text; });
    edit->setValidator(this);
}

// Judges a change by what it adds, so that a text the program set beyond the
// rules can still be shortened and mended key by key.
QValidator::State CEditValidator::validate(QString& input, int&) const {
    const QString& current = m_strCurrent;
    if (input.size() > m_nLimit && input.size() >= current.size()) {
        return Invalid;
    }
    if (m_bDigitsOnly && NonDigits(input) > NonDigits(current)) {
        return Invalid;
    }
    return Acceptable;
}
