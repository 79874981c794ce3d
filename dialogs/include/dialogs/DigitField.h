// The filter of the fields that take a phone number, an IMEI or a price: digits, "-" and "."
// only, whether typed or pasted.
#pragma once

#include <QValidator>

namespace dialogs {

// Digits 0 to 9, "-" and "."; every other character is refused.
bool isDigitFieldCharacter(QChar c);

// Takes the refused characters out of whatever reaches the field, so that pasted or dropped
// text keeps its digits and loses the rest, just as if it had been typed.
class DigitFieldValidator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override;
};

} // namespace dialogs
