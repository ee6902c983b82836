#pragma once

#include <QPlainTextEdit>

namespace velmora {

// A multi-line box that takes at most `limit` characters, typed or pasted
// (0: no limit).
class LimitedBox : public QPlainTextEdit {
public:
    LimitedBox(int limit, QWidget *parent);

private:
    int _limit;
};

} // namespace velmora
