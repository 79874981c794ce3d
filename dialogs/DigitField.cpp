// The digit fields' filter.
#include "dialogs/DigitField.h"

namespace dialogs {

// Strips refused characters from a field's text in place instead of rejecting the text, so
// validate() can answer Acceptable whatever arrives.
bool isDigitFieldCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

QValidator::State DigitFieldValidator::validate(QString &input, int &pos) const
{
    QString kept;
    kept.reserve(input.size());
    // The cursor moves back by the characters dropped before it: "12a34" with the cursor at 4
    // becomes "1234" with it at 3.
    int keptBeforeCursor = 0;
    for (int i = 0; i < input.size(); ++i) {
        if (!isDigitFieldCharacter(input.at(i)))
            continue;
        kept += input.at(i);
        if (i < pos)
            ++keptBeforeCursor;
    }
    input = kept;
    pos = keptBeforeCursor;
    return Acceptable;
}

} // namespace dialogs
