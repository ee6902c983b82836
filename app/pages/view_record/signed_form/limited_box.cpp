#include "app/pages/view_record/signed_form/limited_box.h"

#include "app/utils/ui/page_parts.h"

#include <algorithm>

namespace velmora {

// A plain-text box that cuts its text back to the limit after every change, which catches pastes
// as well as typing. Tab moves focus instead of inserting a tab.
LimitedBox::LimitedBox(int limit, QWidget *parent) : QPlainTextEdit(parent), _limit(limit) {
    setTabChangesFocus(true);
    page_parts::shareScrollBarPalettes(this);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (_limit <= 0)
            return;
        const QString text = toPlainText();
        if (text.size() <= _limit)
            return;
        QTextCursor cursor = textCursor();
        // The cursor returns to where it was, or to the limit if it was past it. setPlainText
        // fires textChanged again, but the text is then within the limit, so the handler stops.
        const int at = std::min<int>(cursor.position(), _limit);
        setPlainText(text.left(_limit));
        cursor = textCursor();
        cursor.setPosition(at);
        setTextCursor(cursor);
    });
}

} // namespace velmora
