#pragma once

#include "engine/model/lens_key.h"

#include <QString>
#include <optional>

namespace velmora {

// The procedure texts a sale writes into the optical record; deleting such an
// entry reads them back to restock what was sold.

QString frameSaleText(int quantity, const QString &frameNumber); // "Buy frame: 2 AB 104"
QString lensSaleText(int quantity, const LensKey &key);          // "Buy lens: 1, Grade: ... Type: ..."

// True when the text holds "Buy frame:" or "Buy lens:" anywhere.
bool isSaleText(const QString &procedure);
bool isFrameSaleText(const QString &procedure);
bool isLensSaleText(const QString &procedure);

struct FrameSaleParts {
    int quantity = 0;
    QString frameNumber;
};
struct LensSaleParts {
    int quantity = 0;
    QString grade;
    QString type;
};
// The quantity and the frame number (blanks kept) of a text holding "Buy frame:";
// absent when the text lacks a part the parse needs.
std::optional<FrameSaleParts> parseFrameSale(const QString &proce);
std::optional<LensSaleParts> parseLensSale(const QString &proce);

} // namespace velmora
