#pragma once

#include "engine/infra/db_error.h"
#include "engine/infra/mysql_service.h"
#include "engine/texts/messages.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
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
    // Another desk held or took what the unit needed, through all its runs (a
    // lock held too long, a deadlock, a cluster's conflict).
    QString heldElsewhere = QStringLiteral("This is being changed at another desk. Please try again.");
    // The server refused a value that does not fit its column; empty: `failed`.
    QString refusedValue = {};
    // The server refused a number beyond its column's range; empty: as any
    // other refused value.
    QString outOfRange = {};
    // The database refused to serve (a node cut off from the others of its
    // cluster): nothing was stored. Empty: `failed`.
    QString unavailable = messages::saveUnavailable();
    // The COMMIT was under way when the database stopped serving, so its
    // server could not tell. Empty: the words of `unconfirmed` that say why
    // (see unconfirmedWhileUnavailable).
    QString unconfirmedUnavailable = {};
    // The server refused a text too long for its column: the text for that
    // column, named as the server names it (tooLongColumn); empty: as any
    // other refused value.
    std::function<QString(const QString &column)> tooLong = {};
};

// The text for a COMMIT left unsettled because the database stopped serving,
// for a screen whose unconfirmed text is `unconfirmed`: the shared texts get
// their own words for why; a screen's own text stands as it is (the screen
// may tell the outcome by it).
QString unconfirmedWhileUnavailable(const QString &unconfirmed);

// The text for a read that failed with `failure`: the words for a database
// that refuses to serve, else `otherwise` (the screen's own).
QString readFailureText(const std::exception &failure, const QString &otherwise);

// The column a refusal of a text too long for its column names
// ("Data too long for column 'name' at row 1"); absent for any other error.
std::optional<QString> tooLongColumn(const DbError &error);

// The server refused a value that does not fit its column (a number beyond its
// range, a text too long).
bool isValueRefused(unsigned int errorNumber);
// The server refused a number beyond its column's range.
bool isOutOfRange(unsigned int errorNumber);

// Runs `unit` as one transaction on `db`. Absent when it committed; otherwise
// the text to show: the refusal's own (UnitRefused), `texts.unconfirmed` when
// the commit's fate is unknown, `texts.heldElsewhere` when another desk held
// what it needed, `texts.unavailable` when the database refused to serve
// (and `texts.unconfirmedUnavailable` when it did so while the commit was
// settled), else `texts.failed`. Every failure but a
// refusal is logged in `category` with `what` ("a branch could not be deleted").
QCoro::Task<std::optional<QString>> runUnit(MySQLService &db, std::function<QCoro::Task<void>(Transaction &)> unit,
                                            UnitTexts texts, const QLoggingCategory &category, QString what);

// One statement written as a unit of its own, so that its outcome is settled
// as any unit's and it runs again when undone whole (see runUnit). `result`,
// when given, receives the statement's result from the run that committed.
QCoro::Task<std::optional<QString>> runWrite(MySQLService &db, QString sql, Params params, UnitTexts texts,
                                             const QLoggingCategory &category, QString what,
                                             std::shared_ptr<QueryResult> result = {});

} // namespace velmora
