#pragma once

#include <QValidator>

namespace velmora {

// Capitalises each word as it is typed: a lower-case letter typed at the start
// of the text or after a blank becomes upper case. Nothing is refused, and
// what is pasted or already there is left as it is.
class WordCapitals : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override {
        if (pos > 0 && pos <= input.size()) {
            const QChar typed = input.at(pos - 1);
            const bool wordStart = pos == 1 || input.at(pos - 2).isSpace();
            if (wordStart && typed.isLower())
                input[pos - 1] = typed.toUpper();
        }
        return Acceptable;
    }
};

} // namespace velmora
