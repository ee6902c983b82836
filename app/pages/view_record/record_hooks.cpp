/*
 * Holds the single process-wide hook table and indexes its form factories by enum value.
 */
#include "pages/view_record/record_hooks.h"

namespace velmora {

RecordHooks &RecordHooks::instance() {
    static RecordHooks hooks;
    return hooks;
}

RecordHooks::FormFactory &RecordHooks::form(RecordForm which) { return _forms[int(which)]; }

} // namespace velmora
