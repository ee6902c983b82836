/*
 * Builds the welcome page's texts from the stored name and department; a department of exactly
 * "None" becomes the no-access notice, any other is shown in capitals.
 */
#include "engine/pages/home_page_state.h"

#include "engine/utils/shared_pref/preferences.h"

namespace velmora {

HomePageState HomePageState::fromPreferences() {
    const Preferences &store = Preferences::store();
    HomePageState s;
    s.rawname = store.textOrNull(QStringLiteral("name"));
    s.rawdept = store.textOrNull(QStringLiteral("department"));
    s.dept = deptText(s.rawdept);
    return s;
}

QString HomePageState::deptText(const QString &rawdept) {
    if (rawdept == QLatin1String("None"))
        return QStringLiteral("NO ACCESS, CONTACT YOUR ADMINISTRATOR");
    return rawdept.toUpper();
}

} // namespace velmora
