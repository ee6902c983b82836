#pragma once

#include <QByteArray>

namespace velmora {

class MedicalHistoryState;

namespace medical_history {

// The history's PDF document: a flowing A4 document (margins 60) with the
// patient's name, the physician and branch, every answer with its marks and
// the stored signature, from the state's current values. Throws on a failure
// (the font missing, the signature not a picture, a layout error).
QByteArray buildDocument(const MedicalHistoryState &state);

} // namespace medical_history
} // namespace velmora
