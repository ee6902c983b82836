#pragma once

#include "engine/infra/db_error.h"

namespace velmora {

// Whether a failed INSERT was refused because the table is full or a value does
// not fit its column: only then is "Maximum ... reached." the truth. A lost
// connection, a failed hash or any other error is reported as such instead.
inline bool insertFailedForSpace(const DbError &e) {
    switch (e.errorNumber()) {
    case 1114: // ER_RECORD_FILE_FULL: the table is full
    case 1406: // ER_DATA_TOO_LONG
    case 1264: // ER_WARN_DATA_OUT_OF_RANGE
    case 1467: // ER_AUTOINC_READ_FAILED (the counter ran out)
    case 167:  // HA_ERR_AUTOINC_ERANGE
        return true;
    default: return false;
    }
}

} // namespace velmora
