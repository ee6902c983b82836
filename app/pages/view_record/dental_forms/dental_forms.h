#pragma once

namespace velmora {

// Fills the patient record's hooks for the dental chart and the medical
// history. Called once at start-up.
void registerDentalForms();

} // namespace velmora
