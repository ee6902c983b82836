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

// Capitalises each sentence as it is typed: a lower-case letter typed at the
// start of the text, or after a full stop, question or exclamation mark and a
// blank, becomes upper case. Like WordCapitals it refuses nothing and leaves
// pasted text as it is.
class SentenceCapitals : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override {
        if (pos > 0 && pos <= input.size() && input.at(pos - 1).isLower()) {
            int before = pos - 2;
            while (before >= 0 && input.at(before).isSpace())
                --before;
            const bool blankBetween = before < pos - 2;
            const bool sentenceStart = before < 0 || (blankBetween && QStringLiteral(".!?").contains(input.at(before)));
            if (sentenceStart)
                input[pos - 1] = input.at(pos - 1).toUpper();
        }
        return Acceptable;
    }
};

} // namespace velmora
