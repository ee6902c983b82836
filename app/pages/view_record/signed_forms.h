#pragma once

namespace velmora {

// Registers the record's signed forms (RecordHooks::form) that exist.
void registerSignedForms();

} // namespace velmora
