#pragma once

#include "infra/mysql_service.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace velmora {

// Thrown inside a transaction unit to refuse it with a text the user is shown
// ("Not enough frame/s"): the unit rolls back and runUnit gives the text.
struct UnitRefused : std::exception {
    explicit UnitRefused(QString text) : message(std::move(text)) {}
    const char *what() const noexcept override { return "unit refused"; }
    QString message;
};

// The texts a screen shows for a failed unit.
struct UnitTexts {
    QString failed;      // any failure but the two below
    QString unconfirmed; // the COMMIT was sent and never confirmed either way
};

// Runs `unit` as one transaction on `db`. Absent when it committed; otherwise
// the text to show: the refusal's own (UnitRefused), `texts.unconfirmed` when
// the commit's fate is unknown, else `texts.failed`. Every failure but a
// refusal is logged in `category` with `what` ("a branch could not be deleted").
QCoro::Task<std::optional<QString>> runUnit(MySQLService &db, std::function<QCoro::Task<void>(Transaction &)> unit,
                                            UnitTexts texts, const QLoggingCategory &category, QString what);

} // namespace velmora
