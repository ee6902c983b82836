#pragma once
// What the staff were told about one action of the record, in the three
// kinds the many-desk tests count: saved, not saved, or not confirmed.

#include "engine/pages/view_record/record_actions.h"

#include <QString>

namespace velmora::test {

enum class Told { Saved, Failed, Unconfirmed };

inline Told toldOf(const record_actions::Outcome &out) {
    if (out.ok)
        return Told::Saved;
    return out.message == QStringLiteral(
                              "The database did not confirm the save. Check the record before entering it again.") ||
                   out.message == QStringLiteral("The save could not be confirmed because the database is not "
                                                 "available. Check the record once it is back.")
               ? Told::Unconfirmed
               : Told::Failed;
}

} // namespace velmora::test
