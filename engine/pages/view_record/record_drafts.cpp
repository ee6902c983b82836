/*
 * Tells whether the shown lens lookup still matches the chosen branch and the five lens fields.
 */
#include "engine/pages/view_record/record_drafts.h"

namespace velmora {

bool RecordDrafts::lensLookupCurrent() const {
    if (!lensSearched || lensLookupBranch != entryBranch)
        return false;
    return lensLookupKey == LensKey::make(lensType, lensCoating, lensSphere, lensCylinder, lensAdd);
}

} // namespace velmora
