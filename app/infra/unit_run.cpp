/*
 * Runs a transaction unit and turns its outcome into the text a screen shows, or into nothing when
 * it committed.
 */
#include "infra/unit_run.h"

#include "infra/db_error.h"

namespace velmora {

QCoro::Task<std::optional<QString>> runUnit(MySQLService &db, std::function<QCoro::Task<void>(Transaction &)> unit,
                                            UnitTexts texts, const QLoggingCategory &category, QString what) {
    try {
        co_await db.transaction(std::move(unit));
    } catch (const UnitRefused &refused) {
        co_return refused.message;
    } catch (const CommitOutcomeUnknown &e) {
        qCWarning(category, "%s: the commit was not confirmed: %s", qPrintable(what), e.what());
        // When the screen gave no text for an unconfirmed commit, it shows the general failure
        // text.
        co_return texts.unconfirmed.isEmpty() ? texts.failed : texts.unconfirmed;
    } catch (const std::exception &e) {
        qCWarning(category, "%s: %s", qPrintable(what), e.what());
        co_return texts.failed;
    }
    co_return std::nullopt;
}

} // namespace velmora
