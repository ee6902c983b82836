#pragma once

#include <QString>
#include <optional>

namespace velmora {

// The main screen's pages. The numbers are the ones remembered in the
// preferences ("page") and must not change.
enum class Page {
    Home = 0,
    AllPatients = 1,
    PatientsToday = 2,
    NewPatient = 3,
    InventoryDental = 4,
    Frames = 5,
    Lenses = 6,
    Branches = 7,
    Sales = 8,
    Expenses = 9,
    Financials = 10,
    Users = 11,
};

inline constexpr int kPageCount = 12;

constexpr int pageIndex(Page page) { return static_cast<int>(page); }
// The page a remembered number stands for; absent outside 0..11.
std::optional<Page> pageFromIndex(int index);
// The side menu's text of the page ("All Patients").
QString pageText(Page page);
// The prefix of the key each built page carries ("allpx_"), so that a page
// rebuilt for the same choice is told from the one before.
QString pageKeyPrefix(Page page);

} // namespace velmora
