#include "framework/EditValidator.h"

QValidator::State CEditValidator::validate(QString& input, int&) const {
    if (input.size() > m_nLimit) {
        return Invalid;
    }
    if (m_bDigitsOnly) {
        for (const QChar c : input) {
            if (c < u'0' || c > u'9') {
                return Invalid;
            }
        }
    }
    return Acceptable;
}
