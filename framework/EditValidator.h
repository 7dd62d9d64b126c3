#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

// What the user may type into a dialog's edit control: at most a number of
// characters, and digits only when the edit asks for them. A key that would
// break a rule is refused. Text set by the program is not checked, so a text
// longer than the limit stays as it was set.
class CEditValidator : public QValidator {
public:
    // The largest number of characters an edit holds.
    static constexpr int kLargestLimit = 32767;

    // Installs itself on the edit.
    CEditValidator(bool bDigitsOnly, QLineEdit* edit);

    void SetLimit(int nChars) { m_nLimit = nChars <= 0 ? kLargestLimit : nChars; }
    int Limit() const { return m_nLimit; }
    bool DigitsOnly() const { return m_bDigitsOnly; }

    State validate(QString& input, int& pos) const override;

private:
    bool m_bDigitsOnly;
    QString m_strCurrent; // the edit's text before the change being judged
    int m_nLimit = kLargestLimit;
};
