#include "model/page.h"

namespace velmora {

namespace {
struct PageInfo {
    const char *text;
    const char *prefix;
};
constexpr PageInfo kPages[kPageCount] = {
    {"Home", "home_"},      {"All Patients", "allpx_"}, {"Patients Today", "pxtoday_"}, {"New Patient", "newpx_"},
    {"Inventory", "invD_"}, {"Frames", "frames_"},      {"Lenses", "lenses_"},          {"Branches", "branches_"},
    {"Sales", "sales_"},    {"Expenses", "expenses_"},  {"Financials", "financials_"},  {"Users", "users_"},
};
} // namespace

std::optional<Page> pageFromIndex(int index) {
    if (index < 0 || index >= kPageCount)
        return std::nullopt;
    return static_cast<Page>(index);
}

QString pageText(Page page) { return QString::fromLatin1(kPages[pageIndex(page)].text); }

QString pageKeyPrefix(Page page) { return QString::fromLatin1(kPages[pageIndex(page)].prefix); }

} // namespace velmora
