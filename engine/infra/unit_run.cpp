/*
 * Turns a failed database write or transaction into the text a screen shows. runWrite and runUnit
 * catch whatever their awaited call throws and pass it to failureText. failureText picks a text
 * from the given UnitTexts by the exception's kind and the server's error number, and it logs
 * every failure except a UnitRefused. The error-number tests and tooLongColumn feed that choice
 * and are also declared for other callers.
 */
#include "engine/infra/unit_run.h"

#include "engine/infra/db_error.h"

#include <QRegularExpression>

namespace velmora {

bool isOutOfRange(unsigned int errorNumber) {
    return errorNumber == 1264     // ER_WARN_DATA_OUT_OF_RANGE
           || errorNumber == 1690; // ER_DATA_OUT_OF_RANGE
}

// Also true for the two out-of-range numbers, so failureText must test isOutOfRange first to reach
// a separate outOfRange text.
bool isValueRefused(unsigned int errorNumber) {
    return isOutOfRange(errorNumber) || errorNumber == 1406; // ER_DATA_TOO_LONG
}

// Matches by equality with the shared message texts only; any other text, a screen's own included,
// comes back unchanged.
QString unconfirmedWhileUnavailable(const QString &unconfirmed) {
    if (unconfirmed == messages::saveUnconfirmed())
        return messages::saveUnconfirmedUnavailable();
    if (unconfirmed == messages::changeUnconfirmed())
        return messages::changeUnconfirmedUnavailable();
    return unconfirmed;
}

QString readFailureText(const std::exception &failure, const QString &otherwise) {
    const auto *db = dynamic_cast<const DbError *>(&failure);
    // Anything that is not a DbError, or a DbError with another number, yields `otherwise`.
    return db && db->errorNumber() == kNodeNotReadyError ? messages::readUnavailable() : otherwise;
}

std::optional<QString> tooLongColumn(const DbError &error) {
    if (error.errorNumber() != 1406) // ER_DATA_TOO_LONG
        return std::nullopt;
    // Static, so the pattern is compiled once and shared by every call.
    static const QRegularExpression named(QStringLiteral("too long for column '([^']*)'"));
    const QRegularExpressionMatch m = named.match(error.message());
    // A 1406 whose message names no column yields an empty name rather than absent, so
    // texts.tooLong is still asked. For example, "Data too long for column 'name' at row 1" yields
    // "name".
    return m.hasMatch() ? m.captured(1) : QString();
}

namespace {

// The text for a unit's failure, logged as runUnit says.
QString failureText(std::exception_ptr failure, const UnitTexts &texts, const QLoggingCategory &category,
                    const QString &what) {
    try {
        // Rethrown so the catch clauses below sort the failure by type; they are tried in order,
        // so a CommitOutcomeUnknown takes its own clause before any DbError clause.
        std::rethrow_exception(std::move(failure));
    } catch (const UnitRefused &refused) {
        // Not logged: a refusal is an expected answer, not a fault.
        return refused.message;
    } catch (const CommitOutcomeUnknown &e) {
        qCWarning(category, "%s: the commit was not confirmed: %s", qPrintable(what), e.what());
        // With no unconfirmed text, an unsettled commit is reported as a plain failure.
        if (texts.unconfirmed.isEmpty())
            return texts.failed;
        if (e.errorNumber() == kNodeNotReadyError)
            return texts.unconfirmedUnavailable.isEmpty() ? unconfirmedWhileUnavailable(texts.unconfirmed)
                                                          : texts.unconfirmedUnavailable;
        return texts.unconfirmed;
    } catch (const DbError &e) {
        qCWarning(category, "%s: %s", qPrintable(what), e.what());
        // Tested first, so an unavailable node never reaches the held-elsewhere or refused-value
        // texts.
        if (e.errorNumber() == kNodeNotReadyError)
            return texts.unavailable.isEmpty() ? texts.failed : texts.unavailable;
        if (RerunPolicy::isHeldElsewhere(e.errorNumber()) && !texts.heldElsewhere.isEmpty())
            return texts.heldElsewhere;
        if (const auto column = tooLongColumn(e); column && texts.tooLong)
            return texts.tooLong(*column);
        // For example, 1264 with an empty outOfRange falls through to refusedValue, and then to
        // failed if that is empty too.
        if (isOutOfRange(e.errorNumber()) && !texts.outOfRange.isEmpty())
            return texts.outOfRange;
        if (isValueRefused(e.errorNumber()) && !texts.refusedValue.isEmpty())
            return texts.refusedValue;
        return texts.failed;
    } catch (const std::exception &e) {
        qCWarning(category, "%s: %s", qPrintable(what), e.what());
        return texts.failed;
    }
}

} // namespace

QCoro::Task<std::optional<QString>> runWrite(MySQLService &db, QString sql, Params params, UnitTexts texts,
                                             const QLoggingCategory &category, QString what,
                                             std::shared_ptr<QueryResult> result) {
    std::exception_ptr failure;
    try {
        QueryResult r = co_await db.write(std::move(sql), std::move(params));
        // Only a successful write fills `result`; on failure it is left as the caller gave it.
        if (result)
            *result = std::move(r);
    } catch (...) {
        // The exception is kept and translated only after the try block, once the handler has
        // ended.
        failure = std::current_exception();
    }
    if (failure)
        co_return failureText(failure, texts, category, what);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> runUnit(MySQLService &db, std::function<QCoro::Task<void>(Transaction &)> unit,
                                            UnitTexts texts, const QLoggingCategory &category, QString what) {
    std::exception_ptr failure;
    try {
        co_await db.transaction(std::move(unit));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return failureText(failure, texts, category, what);
    co_return std::nullopt;
}

} // namespace velmora
