#pragma once

#include "app/utils/ui/signature_pad.h"

#include <QByteArray>

namespace velmora::test {

// One stroke across `pad` at height `y`, as a hand would sign.
inline void sign(SignaturePad *pad, int y = 50) {
    pad->addStroke({{20, double(y)}, {120, double(y - 20)}, {220, double(y)}});
}

// A signed pad's picture, as the forms store it.
inline QByteArray padPicture() {
    SignaturePad pad;
    sign(&pad);
    return pad.toPng();
}

} // namespace velmora::test
