#pragma once

#include "engine/infra/settings.h"

#include <QHash>
#include <QString>

namespace demo {

// The patient whose record is shown; the newest row, so the list shows it first too.
extern const QString kRecordPatient;

// The demo database for the screenshots: made when constructed, dropped when destroyed.
class DemoDatabase {
public:
    DemoDatabase();
    ~DemoDatabase();
    DemoDatabase(const DemoDatabase &) = delete;
    DemoDatabase &operator=(const DemoDatabase &) = delete;

    bool ok() const { return _error.isEmpty(); }
    const QString &error() const { return _error; }
    // The program's account on the demo database.
    velmora::DbSettings settings() const;
    const QString &recordPatientId() const { return _recordPatientId; }

private:
    QHash<QString, QString> _env;
    QString _error;
    QString _recordPatientId;
    bool _made = false;
};

} // namespace demo
