#include "engine/pages/view_record/record_actions.h"

#include "engine/infra/unit_run.h"
#include "engine/logs/log.h"
#include "engine/pages/view_record/record_units.h"
#include "engine/texts/messages.h"

#include <cstdlib>
#include <functional>

namespace velmora::record_actions {

using namespace units;

namespace {

// The amount of a sale in cents: the typed amount when given, else quantity
// times the unit price. Blanks around a typed amount are read past, as any
// decimal number's reading does (" 300 " is 300); blanks alone are no amount.
std::optional<qint64> saleAmount(const std::optional<QString> &typed, bool proposed, int quantity, qint64 unitPrice) {
    if (typed && !typed->isEmpty()) {
        const QString amount = typed->trimmed();
        // Never rounded or cut; the product the dialog filled in is no typed amount.
        if (checkAmount(amount) == AmountCheck::BreaksRule)
            throw UnitRefused(proposed ? msg::saleTotalTooLarge : msg::amountOutOfRange);
        return amountCents(amount);
    }
    qint64 product = 0;
    if (__builtin_mul_overflow(qint64(quantity), unitPrice, &product) || std::llabs(product) > kMaxCents)
        throw UnitRefused(msg::saleTotalTooLarge); // no typed amount breaks the rule
    return product;
}

} // namespace

QCoro::Task<std::optional<FrameLookup>> lookUpFrame(QString frameNumber, QString branch, MySQLService &db) {
    const QueryResult r = co_await db.execute(
        QStringLiteral("SELECT * FROM opticalInventoryFrame WHERE framenumber = :frameNumber AND branch = :branch;"),
        {{QStringLiteral("frameNumber"), frameNumber}, {QStringLiteral("branch"), branch}});
    if (r.isEmpty())
        co_return std::nullopt;
    const QueryRow &row = r.rows.back();
    FrameLookup out;
    out.type = row.text(QStringLiteral("type"));
    if (const auto price = readAmount(row.value(QStringLiteral("price")).value_or(QString())))
        out.price = price->value;
    bool ok = false;
    const int quantity = row.value(QStringLiteral("quantity")).value_or(QString()).toInt(&ok);
    if (ok)
        out.quantity = quantity;
    co_return out;
}

QCoro::Task<std::optional<LensLookup>> lookUpLens(LensKey key, QString branch, MySQLService &db) {
    const QueryResult r = co_await db.execute(
        QStringLiteral(
            "SELECT * FROM opticalInventoryLens WHERE type = :type AND grade = :grade AND branch = :branch;"),
        {{QStringLiteral("type"), key.type}, {QStringLiteral("grade"), key.grade}, {QStringLiteral("branch"), branch}});
    if (r.isEmpty())
        co_return std::nullopt;
    const QueryRow &row = r.rows.back();
    LensLookup out;
    out.price = row.text(QStringLiteral("price"));
    if (const auto price = readAmount(out.price))
        out.unitPrice = price->value;
    out.quantity = row.text(QStringLiteral("quantity"));
    out.lensID = row.value(QStringLiteral("LensID")).value_or(QString()).toInt();
    co_return out;
}

namespace {

// The refusals of one kind of sale, as its users know them.
struct SaleRefusals {
    QString notFound, notEnough, invalidAmount;
    QString noPrice; // the failure when the stock row holds no readable price
};

// What a sale takes, checked against its locked stock row (the last of
// `stock`): the quantity asked, within what is on hand, and the amount charged.
struct CheckedSale {
    int quantity = 0;
    qint64 amount = 0; // cents
};

CheckedSale checkSale(const QueryResult &stock, const QString &quantityText,
                      const std::optional<QString> &amountCharged, bool proposed, const SaleRefusals &refusals) {
    if (stock.isEmpty())
        throw UnitRefused(refusals.notFound);
    const auto quantity = parseQuantity(quantityText);
    if (!quantity || *quantity < 1)
        throw UnitRefused(msg::invalidQuantity);
    const QueryRow &row = stock.rows.back();
    bool ok = false;
    const int onHand = row.value(QStringLiteral("quantity")).value_or(QString()).toInt(&ok);
    if (!ok || onHand <= 0 || onHand < *quantity)
        throw UnitRefused(refusals.notEnough);
    const auto unitPrice = amountCents(row.value(QStringLiteral("price")).value_or(QString()));
    if (!unitPrice)
        throw DbError(refusals.noPrice);
    const auto amount = saleAmount(amountCharged, proposed, *quantity, *unitPrice);
    if (!amount)
        throw UnitRefused(refusals.invalidAmount);
    if (std::llabs(*amount) > kMaxCents)
        throw UnitRefused(msg::amountOutOfRange);
    return {*quantity, *amount};
}

// One kind of sale: the SELECT that reads and locks its stock row (price and
// quantity, and what `rowKey` reads), the UPDATE that takes `:quantity` from the
// row `rowKey` names while it does not go below zero, its refusals and the
// text of its entry.
struct SaleKind {
    QString lockStock;
    Params stockKey;
    QString take;
    std::function<Params(const QueryRow &)> rowKey;
    SaleRefusals refusals;
    std::function<QString(int quantity)> entryText;
};

// The stock row, locked until the sale ends, taken from; then the entry and
// the balance, in the transaction of `tx`.
template <typename SaleInput>
QCoro::Task<void> saleUnit(Transaction &tx, SaleInput in, SaleKind kind) {
    const DepartmentTables &t = tablesOf(Department::Optical);
    co_await lockPatient(tx, t, in.patientID, msg::patientGone);
    const std::optional<qint64> balance = co_await lockBalance(tx, t, in.patientID);
    const bool first = !balance;
    const QueryResult stock = co_await tx.execute(kind.lockStock, kind.stockKey);
    const CheckedSale sale = checkSale(stock, in.quantity, in.amountCharged, in.amountProposed, kind.refusals);
    checkBalanceRoom(balance, sale.amount);
    Params taking = kind.rowKey(stock.rows.back());
    taking.insert(QStringLiteral("quantity"), sale.quantity);
    const QueryResult taken = co_await tx.execute(kind.take, taking);
    if (taken.affectedRows != 1)
        throw UnitRefused(kind.refusals.notEnough);
    co_await writeEntry(tx, Department::Optical, in.patientID, first, isoDay(in.day), in.encoder,
                        kind.entryText(sale.quantity), sale.amount, 0, sale.amount, in.branch);
}

QCoro::Task<void> frameUnit(Transaction &tx, FrameSaleInput in) {
    const Params key{{QStringLiteral("frameNumber"), in.frameNumber}, {QStringLiteral("branch"), in.branch}};
    SaleKind kind{
        QStringLiteral("SELECT type, price, quantity FROM opticalInventoryFrame WHERE framenumber = :frameNumber AND "
                       "branch = :branch FOR UPDATE;"),
        key,
        QStringLiteral("UPDATE opticalInventoryFrame SET quantity = quantity - :quantity WHERE framenumber = "
                       ":frameNumber AND branch = :branch AND quantity >= :quantity"),
        [key](const QueryRow &) { return Params(key); },
        {msg::frameNotFound, msg::notEnoughFrames, msg::invalidFrameAmount, QStringLiteral("The frame has no price")},
        [number = in.frameNumber](int quantity) { return frameSaleText(quantity, number); }};
    co_await saleUnit(tx, std::move(in), std::move(kind));
}

QCoro::Task<void> lensUnit(Transaction &tx, LensSaleInput in, LensKey key) {
    SaleKind kind{
        QStringLiteral("SELECT LensID, price, quantity FROM opticalInventoryLens WHERE type = :type AND grade = :grade "
                       "AND branch = :branch FOR UPDATE;"),
        {{QStringLiteral("type"), key.type},
         {QStringLiteral("grade"), key.grade},
         {QStringLiteral("branch"), in.branch}},
        QStringLiteral("UPDATE opticalInventoryLens SET quantity = quantity - :quantity WHERE LensID = :lensID AND "
                       "branch = :branch AND quantity >= :quantity;"),
        [branch = in.branch](const QueryRow &row) {
            return Params{{QStringLiteral("lensID"), row.value(QStringLiteral("LensID")).value_or(QString()).toInt()},
                          {QStringLiteral("branch"), branch}};
        },
        {msg::lensNotFound, msg::notEnoughLenses, msg::invalidLensAmount, QStringLiteral("The lens has no price")},
        [key](int quantity) { return lensSaleText(quantity, key); }};
    co_await saleUnit(tx, std::move(in), std::move(kind));
}

// Runs a sale's unit as one transaction: a refusal's text, or the rollback
// message for any other failure.
QCoro::Task<Outcome> runSale(MySQLService &db, std::function<QCoro::Task<void>(Transaction &)> unit) {
    const std::optional<QString> failure =
        co_await runUnit(db, std::move(unit), recordedTexts(), logs::record(), QStringLiteral("a sale was not saved"));
    co_return failure ? Outcome::failure(*failure) : Outcome::success();
}

} // namespace

QCoro::Task<Outcome> sellFrame(FrameSaleInput in, MySQLService &db) {
    if (in.frameNumber.isEmpty() || in.quantity.isEmpty() || in.branch.isEmpty())
        co_return Outcome::failure(msg::fillUpBlanks);
    if (!in.day.isValid())
        co_return Outcome::failure(messages::rolledBack());
    co_return co_await runSale(db, [in](Transaction &tx) { return frameUnit(tx, in); });
}

QCoro::Task<Outcome> sellLens(LensSaleInput in, MySQLService &db) {
    const auto key = LensKey::make(in.lensType, in.coating, in.sphere, in.cylinder, in.add);
    if (!key || in.quantity.isEmpty() || in.branch.isEmpty())
        co_return Outcome::failure(msg::fillUpBlanks);
    if (!in.day.isValid())
        co_return Outcome::failure(messages::rolledBack());
    co_return co_await runSale(db, [in, k = *key](Transaction &tx) { return lensUnit(tx, in, k); });
}

} // namespace velmora::record_actions
