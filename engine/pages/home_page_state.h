#pragma once

#include <QString>

namespace velmora {

// The welcome page's texts, read from the preferences store when the page is made.
struct HomePageState {
    QString rawname; // stored `name`, "null" when absent
    QString rawdept; // stored `department`, "null" when absent
    QString dept;    // what the page shows for the department

    static HomePageState fromPreferences();
    static QString deptText(const QString &rawdept);
    bool noAccess() const { return rawdept == QLatin1String("None"); }
};

} // namespace velmora
