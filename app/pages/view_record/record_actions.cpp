/*
 * Carries out the record page's actions against a MySQL service: adding treatment entries, selling
 * frames and lenses from branch stock, deleting entries and whole patients, editing contact
 * fields, patient type and branch lists, and copying a patient into the other department. Typed
 * amounts become whole cents through amountCents and are checked against kMaxCents before anything
 * is written. Each unit that moves money runs in one transaction and takes its locks in a fixed
 * order: the patient's row, then the balance row, then any stock row. A rule broken inside a unit
 * is thrown as Refused so the service rolls back, and each public action turns exceptions into an
 * Outcome with a message. Single-statement edits put the values loaded earlier into the WHERE
 * clause and treat a count of affected rows other than one as a change made elsewhere.
 */
#include "pages/view_record/record_actions.h"

#include "model/patient_tables.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>

namespace velmora::record_actions {

namespace {


// A rule refused the action inside its transaction: the service rolls back,
// and the caller shows `message`.
struct Refused : std::exception {
    // The user's text is kept as a QString beside the exception, because what() can only hand back
    // a char pointer.
    explicit Refused(QString text) : message(std::move(text)) {}
    // what() returns a fixed text. Only a handler that catches Refused by type can read `message`:
    // runSale does. addEntry and deleteEntry catch std::exception and show their own fixed message
    // instead.
    const char *what() const noexcept override { return "refused"; }
    QString message;
};

// An absent SqlText binds as a null QVariant, so SQL gets NULL rather than an empty string. The
// `<=>` comparisons elsewhere rely on this to match a NULL column.
QVariant param(const SqlText &value) { return value ? QVariant(*value) : QVariant(); }

// A branch equal to this label is refused exactly like an empty branch, both for entries and for
// sales.
const QString kNoBranch = QStringLiteral("Branch");

// Gives the entries column that holds who wrote the entry. Dental tables use one name; every other
// department uses the other. writeEntry fills it in through %2.
QString encoderColumn(const DepartmentTables &t) {
    return t.department == Department::Dental ? QStringLiteral("dentist") : QStringLiteral("optometrist");
}

// Locks the patient's row for the rest of the transaction: every change of the
// patient's entries, balance or row takes this lock first, so two copies of the
// program working on one patient run one after the other.
QCoro::Task<void> lockPatient(Transaction &tx, DepartmentTables t, int patientID, QString refusal) {
    // FOR UPDATE holds the row until commit or rollback. A second unit for the same patient waits
    // here, before it has read or locked anything else.
    const QueryResult r = co_await tx.execute(
        QStringLiteral("SELECT PatientID FROM %1 WHERE PatientID = :id FOR UPDATE;").arg(t.patients),
        {{QStringLiteral("id"), patientID}});
    // No row means the patient is gone, for example deleted by another copy. The unit stops before
    // writing anything, and the caller chooses the refusal text.
    if (r.isEmpty())
        throw Refused(refusal);
}

// A plain read: the patient's lock already keeps every other writer of this
// patient's entries out, and a locking read here would lock the gaps beside
// other patients' entries and deadlock their first entries against each other.
QCoro::Task<qint64> countEntries(Transaction &tx, DepartmentTables t, int patientID) {
    const QueryResult r = co_await tx.execute(
        QStringLiteral("SELECT COUNT(PatientID) FROM %1 WHERE PatientID = :id;").arg(t.entries),
        {{QStringLiteral("id"), patientID}});
    bool ok = false;
    // `ok` turns true only when a row's first value reads as a number. Any other result, including
    // a result with no row, ends in DbError, and the transaction rolls back.
    const qint64 n = r.isEmpty() ? 0 : r.first().at(0).value_or(QString()).toLongLong(&ok);
    if (!ok)
        throw DbError(QStringLiteral("The entry count could not be read"));
    co_return n;
}

// Locks the patient's balance row, the second lock of every unit that moves
// money (after the patient's row, before any stock row). True when the
// patient has no entries yet, so that the row is still to be made. The
// patient must be locked already.
QCoro::Task<bool> lockBalance(Transaction &tx, DepartmentTables t, int patientID) {
    // Entries and the balance row appear and disappear together. writeEntry makes the row with the
    // first entry, and deleteEntryUnit drops it with the last. Counting entries therefore tells
    // whether there is a row to lock.
    const qint64 count = co_await countEntries(tx, t, patientID);
    if (count == 0)
        co_return true; // no row to lock: none can appear while the patient is locked
    // The balance is locked only after the patient's row, and always before any stock row. Keeping
    // this order in every unit means two units can never wait on each other in a cycle.
    const QueryResult b = co_await tx.execute(
        QStringLiteral("SELECT balance FROM %1 WHERE PatientID = :id FOR UPDATE;").arg(t.balances),
        {{QStringLiteral("id"), patientID}});
    // Entries with no balance row would break the pairing described above, so the unit rolls back
    // rather than go on.
    if (b.isEmpty())
        throw DbError(QStringLiteral("The patient has entries but no balance row"));
    co_return false;
}

// Writes one entry and adds `subtotal` to the balance, making the balance row
// with the patient's first entry. The patient and balance are locked already.
QCoro::Task<void> writeEntry(Transaction &tx, DepartmentTables t, int patientID, bool first, QString date,
                             QString encoder, QString procedure, qint64 charged, qint64 paid, qint64 subtotal,
                             QString branch) {
    // The new row starts at 0, and the UPDATE below adds the subtotal. A first entry charged
    // 1500.00 with 500.00 paid therefore leaves a balance equal to 100000 cents.
    if (first)
        co_await tx.execute(QStringLiteral("INSERT INTO %1(PatientID, balance) VALUES(:id, 0);").arg(t.balances),
                            {{QStringLiteral("id"), patientID}});
    // The amounts bind through centsValue from their cents. The date is text the caller has
    // already formatted: a day alone, or a day with a time.
    co_await tx.execute(
        QStringLiteral("INSERT INTO %1(treatmentdate, %2, proce, amountcharged, amountpaid, PatientID, subtotaltobal, "
                       "branch) VALUES(:strdate, :rawname, :procedure, :amountCharged, :amountPaid, :id, :addToBal, "
                       ":recBranch);")
            .arg(t.entries, encoderColumn(t)),
        {{QStringLiteral("strdate"), date},
         {QStringLiteral("rawname"), encoder},
         {QStringLiteral("procedure"), procedure},
         {QStringLiteral("amountCharged"), centsValue(charged)},
         {QStringLiteral("amountPaid"), centsValue(paid)},
         {QStringLiteral("id"), patientID},
         {QStringLiteral("addToBal"), centsValue(subtotal)},
         {QStringLiteral("recBranch"), branch}});
    // The balance moves by the same subtotal stored on the entry. deleteEntryUnit relies on this
    // when it subtracts the stored value again.
    const QueryResult u = co_await tx.execute(
        QStringLiteral("UPDATE %1 SET balance = balance + :addToBal WHERE PatientID = :id;").arg(t.balances),
        {{QStringLiteral("addToBal"), centsValue(subtotal)}, {QStringLiteral("id"), patientID}});
    // A zero amount leaves the row as it was, which the server reports as no change.
    if (u.affectedRows != 1 && subtotal != 0)
        throw DbError(QStringLiteral("The balance was not updated"));
}

// Gives date-only text. Sales and admin entries are dated this way; other entries carry the
// current time as well.
QString isoDay(const QDate &day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

// The amount of a sale in cents: the typed amount when given, else quantity
// times the unit price.
std::optional<qint64> saleAmount(const std::optional<QString> &typed, int quantity, qint64 unitPrice) {
    // An absent or empty typed amount falls back to the unit price. A typed text that amountCents
    // cannot read gives nullopt. For example, 2 at 150000 cents each gives 300000. The quantity is
    // widened to 64 bits before the multiply, so the product cannot overflow an int.
    if (typed && !typed->isEmpty())
        return amountCents(*typed);
    return qint64(quantity) * unitPrice;
}

bool isSaleText(const QString &procedure) {
    // Matches the markers anywhere in the text, not only at the start, just as restock does when
    // it decides what to put back.
    return procedure.contains(QLatin1String("Buy frame:")) || procedure.contains(QLatin1String("Buy lens:"));
}

} // namespace

// ---------------------------------------------------------------------------
// Amounts and quantities

QString filterAmount(const QString &text, bool isAdmin) {
    // Each pattern can match the empty string, so a match is always found. Only the leading
    // number-like part is kept: "12.5x" gives "12.5", "1.2.3" gives "1.2". For a non-admin, "-5"
    // gives "", because no sign is allowed.
    static const QRegularExpression admin(QStringLiteral("^-?[0-9]*\\.?[0-9]*"));
    static const QRegularExpression other(QStringLiteral("^[0-9]*\\.?[0-9]*"));
    const QRegularExpressionMatch m = (isAdmin ? admin : other).match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

std::optional<double> parseAmount(const QString &text) {
    // Accepts "5", "5.", ".5" and "-0.25". Rejects "", "-", ".", "+5", "1e3" and any blank. The C
    // locale makes '.' the decimal point whatever the user's locale is.
    static const QRegularExpression number(QStringLiteral("^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    // A digit string too long for a double fails here rather than turning into infinity.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Rounds the exact binary value to the nearest cent, with ties going away from zero, using integer
// arithmetic. So 0.125, which is exact in binary, gives 0.13. The double written as 1.005 is
// slightly below it and gives 1.00, unlike amountCents on the text "1.005".
double roundToCents(double value) {
    if (!std::isfinite(value) || value == 0)
        return value;
    const bool negative = value < 0;
    int exponent = 0;
    // fraction lies in [0.5, 1). For 0.125 it is 0.5, with an exponent of -2.
    const double fraction = std::frexp(std::fabs(value), &exponent); // |value| = fraction * 2^exponent
    // Scaling by 2^53 turns the fraction into a whole number below 2^53. For 0.125 the mantissa is
    // 2^52.
    const auto mantissa = std::uint64_t(std::ldexp(fraction, 53));   // exact: 53 significant bits
    const int shift = 53 - exponent;                                 // |value| = mantissa / 2^shift
    // A shift of 0 or less means |value| is at least 2^53, so the value has no fractional bits.
    if (shift <= 0)
        return value; // a whole number far beyond any amount: nothing after the point
    // The 53-bit mantissa times 100 stays below 2^60, so the scaling loses no bits.
    const std::uint64_t scaled = mantissa * 100; // < 2^60, exact
    std::uint64_t cents = 0;
    // A shift of 63 or more means |value| is below 2^-10, so the value rounds to 0 cents. The
    // guard also keeps the shifts below from reaching 64 bits. For 0.125 the shift is 55: 100·2^52
    // >> 55 gives 12, and the remainder 2^54 equals half, so the result is 13.
    if (shift < 63) {
        const std::uint64_t remainder = scaled & ((std::uint64_t(1) << shift) - 1);
        const std::uint64_t half = std::uint64_t(1) << (shift - 1);
        cents = (scaled >> shift) + (remainder >= half ? 1 : 0);
    }
    // Whole cents divided by 100 give the double nearest to the two-decimal text.
    const double rounded = double(cents) / 100.0; // the double nearest to the decimal text
    // The sign is put back only after the magnitude is rounded, so -0.125 gives -0.13.
    return negative ? -rounded : rounded;
}

// Works on the decimal text rather than a double, so there is no binary error. "1.005" gives 101,
// "1.999" gives 200, and "-.5" gives -50.
std::optional<qint64> amountCents(const QString &text) {
    if (!parseAmount(text))
        return std::nullopt;
    const bool negative = text.startsWith(u'-');
    const QString digits = negative ? text.mid(1) : text;
    const qsizetype point = digits.indexOf(u'.');
    QString whole = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    // Removing leading zeros makes the length check count only significant digits, so "000…012"
    // still passes.
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    // With 15 digits or fewer, times 100 stays far below 2^63. A longer text returns one more than
    // kMaxCents with its sign, so the callers' `> kMaxCents` checks reject it.
    if (whole.size() > 15) // far beyond any amount; keeps the arithmetic exact
        return negative ? -(kMaxCents + 1) : kMaxCents + 1;
    qint64 cents = whole.isEmpty() ? 0 : whole.toLongLong() * 100;
    const QString two = (fraction + QStringLiteral("00")).left(2);
    cents += two.toLongLong();
    // Only the third decimal is looked at: "0.0049" gives 0 cents and "0.005" gives 1. The carry
    // is added to the magnitude before the sign goes back, which is why rounding goes away from
    // zero.
    if (fraction.size() > 2 && fraction[2] >= u'5') // a tie or more rounds away from zero
        ++cents;
    return negative ? -cents : cents;
}

std::optional<int> parseQuantity(const QString &text) {
    // A sign is allowed, so "+3" gives 3 and "-2" gives -2; callers refuse anything below 1. toInt
    // fails on a value outside the int range.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString shortestDecimal(double value) {
    // FloatingPointShortest gives the shortest text that reads back as the same double.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Whole numbers such as "5" become "5.0". Text with an exponent, and "nan" or "inf" (caught by
    // 'n' or 'i'), is left as it is.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

// ---------------------------------------------------------------------------
// Sale texts

QString frameSaleText(int quantity, const QString &frameNumber) {
    // For example, (2, "F-17") gives "Buy frame: 2 F-17". parseFrameSale reads the quantity back
    // as the third word and the frame number as everything after it.
    return QStringLiteral("Buy frame: %1 %2").arg(quantity).arg(frameNumber);
}

QString lensSaleText(int quantity, const LensKey &key) {
    // Writes the quantity followed by a comma, for example "Buy lens: 1, Grade: G Type: T".
    // parseLensSale removes that comma before it reads the number.
    return QStringLiteral("Buy lens: %1, Grade: %2 Type: %3").arg(quantity).arg(key.grade, key.type);
}

namespace {
// The text is cut at single blanks; the third word holds the quantity.
struct Words {
    QString third;
    // Lets a frame number that holds blanks stay whole, because the rest of the text after this
    // index is taken as it is.
    qsizetype afterThird = -1; // index after the blank ending the third word, -1 when there is none
};
// For "Buy frame: 2 F-17" the blanks are at 3, 10 and 12. The third word is "2", and afterThird is
// 13, where "F-17" starts.
std::optional<Words> thirdWord(const QString &text) {
    const qsizetype b1 = text.indexOf(u' ');
    if (b1 < 0)
        return std::nullopt;
    const qsizetype b2 = text.indexOf(u' ', b1 + 1);
    if (b2 < 0)
        return std::nullopt;
    const qsizetype b3 = text.indexOf(u' ', b2 + 1);
    Words p;
    // Without a third blank, the third word runs to the end of the text and afterThird stays -1.
    p.third = b3 < 0 ? text.mid(b2 + 1) : text.mid(b2 + 1, b3 - b2 - 1);
    p.afterThird = b3 < 0 ? -1 : b3 + 1;
    return p;
}
std::optional<int> strictInt(const QString &text) {
    // Stricter than parseQuantity: a '+' sign is not accepted.
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]+$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}
} // namespace

std::optional<FrameSaleParts> parseFrameSale(const QString &proce) {
    const auto p = thirdWord(proce);
    // A frame sale needs text after the quantity, so a text that ends at the third word gives
    // nullopt.
    if (!p || p->afterThird < 0)
        return std::nullopt;
    const auto quantity = strictInt(p->third);
    if (!quantity)
        return std::nullopt;
    return FrameSaleParts{*quantity, proce.mid(p->afterThird)};
}

std::optional<LensSaleParts> parseLensSale(const QString &proce) {
    const auto p = thirdWord(proce);
    if (!p)
        return std::nullopt;
    // The comma that lensSaleText puts after the quantity is removed here. In "1," the word reads
    // as 1.
    const auto quantity = strictInt(QString(p->third).remove(u','));
    if (!quantity)
        return std::nullopt;
    const QString gradeMark = QStringLiteral("Grade: ");
    const QString typeMark = QStringLiteral("Type: ");
    const qsizetype g = proce.indexOf(gradeMark);
    const qsizetype t = proce.indexOf(typeMark);
    if (g < 0 || t < 0)
        return std::nullopt;
    const qsizetype gradeStart = g + gradeMark.size();
    // The search for the end of the grade starts after "Grade: ", so a " Type:" appearing earlier
    // cannot cut the grade short. The type runs from the first "Type: " to the end of the text.
    const qsizetype gradeEnd = proce.indexOf(QStringLiteral(" Type:"), gradeStart);
    if (gradeEnd < 0)
        return std::nullopt;
    return LensSaleParts{*quantity, proce.mid(gradeStart, gradeEnd - gradeStart), proce.mid(t + typeMark.size())};
}

// ---------------------------------------------------------------------------
// Treatment entries

namespace {
QCoro::Task<void> entryUnit(Transaction &tx, EntryInput in, qint64 charged, qint64 paid, qint64 subtotal) {
    const DepartmentTables t = patient_tables::forDepartment(in.department);
    // The lock order is the same as in the sales and deletions: the patient first, then the
    // balance.
    co_await lockPatient(tx, t, in.patientID, msg::rolledBack);
    const bool first = co_await lockBalance(tx, t, in.patientID);
    // An admin chooses the day, and the date is stored without a time. Anyone else gets the
    // current date and time.
    const QString date = in.isAdmin ? isoDay(in.day) : in.now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    co_await writeEntry(tx, t, in.patientID, first, date, in.encoder, in.procedure, charged, paid, subtotal, in.branch);
}
} // namespace

QCoro::Task<Outcome> addEntry(EntryInput in, MySQLService &db) {
    const auto charged = amountCents(in.charged);
    const auto paid = amountCents(in.paid);
    // Only admins may enter negative amounts. For anyone else, both amounts must read and be 0 or
    // more.
    const bool signOk = in.isAdmin || ((charged && *charged >= 0) && (paid && *paid >= 0));
    // Every check here runs before a transaction is opened. An admin needs a valid chosen day;
    // anyone else needs a valid current time.
    if (in.procedure.isEmpty() || in.procedure.size() > 255 || !charged || !paid || !signOk ||
        in.branch == kNoBranch || in.branch.isEmpty() || (in.isAdmin && !in.day.isValid()) ||
        (!in.isAdmin && !in.now.isValid()))
        co_return Outcome::failure(msg::reviewEntries);
    // Only a sale writes a sale text: a typed one would move stock when deleted.
    if (isSaleText(in.procedure))
        co_return Outcome::failure(msg::saleTextRefused);
    // What is still owed from this entry. For example, charged "1500" and paid "200.50" give
    // 150000 - 20050 = 129950 cents, added to the balance.
    const qint64 subtotal = *charged - *paid;
    // The subtotal is checked too: an admin's kMaxCents charged with -kMaxCents paid gives twice
    // the limit, and is refused.
    if (std::llabs(*charged) > kMaxCents || std::llabs(*paid) > kMaxCents || std::llabs(subtotal) > kMaxCents)
        co_return Outcome::failure(msg::amountOutOfRange);
    try {
        // The inputs are captured by value, so the unit keeps its own copy for as long as the
        // transaction runs.
        co_await db.transaction([in, c = *charged, p = *paid, subtotal](Transaction &tx) {
            return entryUnit(tx, in, c, p, subtotal);
        });
    } catch (const CommitOutcomeUnknown &) {
        co_return Outcome::failure(msg::saveUnconfirmed);
    } catch (const std::exception &) {
        co_return Outcome::failure(msg::rolledBack);
    }
    co_return Outcome::success();
}

// ---------------------------------------------------------------------------
// Sales

QCoro::Task<std::optional<FrameLookup>> lookUpFrame(QString frameNumber, QString branch, MySQLService &db) {
    // A plain read outside any transaction, used for display. The sale itself checks the stock
    // again under a lock. When several rows match, the last one is used.
    const QueryResult r = co_await db.execute(
        QStringLiteral("SELECT * FROM opticalInventoryFrame WHERE framenumber = :frameNumber AND branch = :branch;"),
        {{QStringLiteral("frameNumber"), frameNumber}, {QStringLiteral("branch"), branch}});
    if (r.isEmpty())
        co_return std::nullopt;
    const QueryRow &row = r.rows.back();
    FrameLookup out;
    out.type = row.text(QStringLiteral("type"));
    bool ok = false;
    // A price or quantity that does not read as a number is left as FrameLookup has it, rather
    // than set to 0.
    const double price = row.value(QStringLiteral("price")).value_or(QString()).toDouble(&ok);
    if (ok)
        out.price = price;
    const int quantity = row.value(QStringLiteral("quantity")).value_or(QString()).toInt(&ok);
    if (ok)
        out.quantity = quantity;
    co_return out;
}

QCoro::Task<std::optional<LensLookup>> lookUpLens(LensKey key, QString branch, MySQLService &db) {
    const QueryResult r = co_await db.execute(
        QStringLiteral("SELECT * FROM opticalInventoryLens WHERE type = :type AND grade = :grade AND branch = :branch;"),
        {{QStringLiteral("type"), key.type}, {QStringLiteral("grade"), key.grade}, {QStringLiteral("branch"), branch}});
    if (r.isEmpty())
        co_return std::nullopt;
    const QueryRow &row = r.rows.back();
    LensLookup out;
    // Unlike the frame lookup, price and quantity stay as text. An unreadable LensID reads as 0.
    out.price = row.text(QStringLiteral("price"));
    out.quantity = row.text(QStringLiteral("quantity"));
    out.lensID = row.value(QStringLiteral("LensID")).value_or(QString()).toInt();
    co_return out;
}

namespace {

// The refusals of one kind of sale, as its users know them.
struct SaleRefusals {
    // The messages a user sees when the item is missing, when there is not enough stock, or when
    // the typed amount cannot be read.
    QString notFound, notEnough, invalidAmount;
    // Carried by DbError rather than Refused, so runSale shows the rollback message instead of
    // this text.
    QString noPrice; // the failure when the stock row holds no readable price
};

// What a sale takes, checked against its locked stock row (the last of
// `stock`): the quantity asked, within what is on hand, and the amount charged.
struct CheckedSale {
    int quantity = 0;
    qint64 amount = 0; // cents
};

// The checks run in this order: the stock row exists, the quantity is at least 1, the quantity on
// hand covers it, the stored price reads, and the amount reads and is within range. The first one
// that fails decides the message.
CheckedSale checkSale(const QueryResult &stock, const QString &quantityText,
                      const std::optional<QString> &amountCharged, const SaleRefusals &refusals) {
    if (stock.isEmpty())
        throw Refused(refusals.notFound);
    const auto quantity = parseQuantity(quantityText);
    if (!quantity || *quantity < 1)
        throw Refused(msg::invalidQuantity);
    const QueryRow &row = stock.rows.back();
    bool ok = false;
    const int onHand = row.value(QStringLiteral("quantity")).value_or(QString()).toInt(&ok);
    // For example, with 3 on hand and 5 asked, the sale is refused. A quantity on hand that cannot
    // be read, or that is 0 or less, is refused the same way.
    if (!ok || onHand <= 0 || onHand < *quantity)
        throw Refused(refusals.notEnough);
    // The stored price goes through the same text-to-cents reading as a typed amount: "1250.5"
    // gives 125050.
    const auto unitPrice = amountCents(row.value(QStringLiteral("price")).value_or(QString()));
    if (!unitPrice)
        throw DbError(refusals.noPrice);
    const auto amount = saleAmount(amountCharged, *quantity, *unitPrice);
    if (!amount)
        throw Refused(refusals.invalidAmount);
    if (std::llabs(*amount) > kMaxCents)
        throw Refused(msg::amountOutOfRange);
    return {*quantity, *amount};
}

QCoro::Task<void> frameUnit(Transaction &tx, FrameSaleInput in) {
    const DepartmentTables t = patient_tables::forDepartment(QStringLiteral("Optical"));
    co_await lockPatient(tx, t, in.patientID, msg::rolledBack);
    // The patient's row and the balance are locked before the stock row, keeping the fixed lock
    // order.
    const bool first = co_await lockBalance(tx, t, in.patientID);
    // The stock row as it is now, locked until the sale ends.
    const QueryResult stock = co_await tx.execute(
        QStringLiteral("SELECT type, price, quantity FROM opticalInventoryFrame WHERE framenumber = :frameNumber AND "
                       "branch = :branch FOR UPDATE;"),
        {{QStringLiteral("frameNumber"), in.frameNumber}, {QStringLiteral("branch"), in.branch}});
    // Throws out of the unit on any failed check, before the stock or the balance has been
    // touched.
    const CheckedSale sale = checkSale(stock, in.quantity, in.amountCharged,
                                       {msg::frameNotFound, msg::notEnoughFrames, msg::invalidFrameAmount,
                                        QStringLiteral("The frame has no price")});
    // The `quantity >=` guard repeats the stock check inside the statement, so the quantity can
    // never go below zero. Exactly one changed row is expected.
    const QueryResult taken = co_await tx.execute(
        QStringLiteral("UPDATE opticalInventoryFrame SET quantity = quantity - :frameQuantity WHERE framenumber = "
                       ":frameNumber AND branch = :branch AND quantity >= :frameQuantity"),
        {{QStringLiteral("frameQuantity"), sale.quantity},
         {QStringLiteral("frameNumber"), in.frameNumber},
         {QStringLiteral("branch"), in.branch}});
    if (taken.affectedRows != 1)
        throw Refused(msg::notEnoughFrames);
    // Nothing is paid on a sale, so the whole amount is both the charge and the subtotal added to
    // the balance. The text written here is what restock parses if the entry is deleted.
    co_await writeEntry(tx, t, in.patientID, first, isoDay(in.day), in.encoder,
                        frameSaleText(sale.quantity, in.frameNumber), sale.amount, 0, sale.amount, in.branch);
}

QCoro::Task<void> lensUnit(Transaction &tx, LensSaleInput in, LensKey key) {
    const DepartmentTables t = patient_tables::forDepartment(QStringLiteral("Optical"));
    co_await lockPatient(tx, t, in.patientID, msg::rolledBack);
    const bool first = co_await lockBalance(tx, t, in.patientID);
    const QueryResult stock = co_await tx.execute(
        QStringLiteral("SELECT LensID, price, quantity FROM opticalInventoryLens WHERE type = :type AND grade = :grade "
                       "AND branch = :branch FOR UPDATE;"),
        {{QStringLiteral("type"), key.type}, {QStringLiteral("grade"), key.grade}, {QStringLiteral("branch"), in.branch}});
    const CheckedSale sale = checkSale(stock, in.quantity, in.amountCharged,
                                       {msg::lensNotFound, msg::notEnoughLenses, msg::invalidLensAmount,
                                        QStringLiteral("The lens has no price")});
    // The stock is taken by LensID from the locked row. Restocking later finds the row by type,
    // grade and branch instead, because the sale text holds no id.
    const int lensID = stock.rows.back().value(QStringLiteral("LensID")).value_or(QString()).toInt();
    const QueryResult taken = co_await tx.execute(
        QStringLiteral("UPDATE opticalInventoryLens SET quantity = quantity - :lensQuantitySubmit WHERE LensID = "
                       ":lensID AND branch = :branch AND quantity >= :lensQuantitySubmit;"),
        {{QStringLiteral("lensQuantitySubmit"), sale.quantity},
         {QStringLiteral("lensID"), lensID},
         {QStringLiteral("branch"), in.branch}});
    if (taken.affectedRows != 1)
        throw Refused(msg::notEnoughLenses);
    co_await writeEntry(tx, t, in.patientID, first, isoDay(in.day), in.encoder, lensSaleText(sale.quantity, key),
                        sale.amount, 0, sale.amount, in.branch);
}

// Runs a sale's unit as one transaction: a refusal's text, or the rollback
// message for any other failure.
QCoro::Task<Outcome> runSale(MySQLService &db, std::function<QCoro::Task<void>(Transaction &)> unit) {
    try {
        co_await db.transaction(std::move(unit));
    } catch (const Refused &refused) {
        co_return Outcome::failure(refused.message);
    } catch (const CommitOutcomeUnknown &) {
        co_return Outcome::failure(msg::saveUnconfirmed);
    } catch (const std::exception &) {
        co_return Outcome::failure(msg::rolledBack);
    }
    co_return Outcome::success();
}

} // namespace

QCoro::Task<Outcome> sellFrame(FrameSaleInput in, MySQLService &db) {
    // These blanks are caught before any transaction is opened.
    if (in.frameNumber.isEmpty() || in.quantity.isEmpty() || in.branch == kNoBranch || in.branch.isEmpty())
        co_return Outcome::failure(msg::fillUpBlanks);
    // An invalid day is reported with the rollback message, not as a blank field.
    if (!in.day.isValid())
        co_return Outcome::failure(msg::rolledBack);
    co_return co_await runSale(db, [in](Transaction &tx) { return frameUnit(tx, in); });
}

QCoro::Task<Outcome> sellLens(LensSaleInput in, MySQLService &db) {
    // When LensKey::make gives no key, the lens fields are reported as blanks to fill in.
    const auto key = LensKey::make(in.lensType, in.coating, in.sphere, in.cylinder, in.add);
    if (!key || in.quantity.isEmpty() || in.branch == kNoBranch || in.branch.isEmpty())
        co_return Outcome::failure(msg::fillUpBlanks);
    if (!in.day.isValid())
        co_return Outcome::failure(msg::rolledBack);
    co_return co_await runSale(db, [in, k = *key](Transaction &tx) { return lensUnit(tx, in, k); });
}

// ---------------------------------------------------------------------------
// Deletions

namespace {

// Puts a sale's quantity back into the stock line it came from. A quantity
// below 1 is no sale (only a typed text can hold one) and restocks nothing;
// a stock line that is gone takes nothing back.
QCoro::Task<void> restock(Transaction &tx, QString proce, SqlText entryBranch) {
    // A NULL branch on the entry is matched as an empty string. The two markers are checked
    // separately, so a text holding both would put stock back for each.
    const QString branch = entryBranch.value_or(QString());
    if (proce.contains(QStringLiteral("Buy frame:"))) {
        const auto sale = parseFrameSale(proce);
        // A marker in a text that cannot be parsed rolls back the whole deletion, so neither the
        // entry nor the balance changes.
        if (!sale)
            throw Refused(msg::occuredError);
        if (sale->quantity >= 1)
            co_await tx.execute(
                QStringLiteral("UPDATE opticalInventoryFrame SET quantity = quantity + :quanti WHERE framenumber = "
                               ":frameNo AND branch = :branch"),
                {{QStringLiteral("quanti"), sale->quantity},
                 {QStringLiteral("frameNo"), sale->frameNumber},
                 {QStringLiteral("branch"), branch}});
    }
    if (proce.contains(QStringLiteral("Buy lens:"))) {
        const auto sale = parseLensSale(proce);
        if (!sale)
            throw Refused(msg::occuredError);
        if (sale->quantity >= 1)
            co_await tx.execute(
                QStringLiteral("UPDATE opticalInventoryLens SET quantity = quantity + :quanti WHERE type = :type AND "
                               "grade = :grade AND branch = :branch"),
                {{QStringLiteral("quanti"), sale->quantity},
                 {QStringLiteral("type"), sale->type},
                 {QStringLiteral("grade"), sale->grade},
                 {QStringLiteral("branch"), branch}});
    }
}

// The steps run in this order: lock the patient, read the stored entry, lock the balance,
// subtract, delete the entry, count what is left, drop an empty balance row, and put stock back.
QCoro::Task<void> deleteEntryUnit(Transaction &tx, QString department, int patientID, qint64 treatmentID) {
    const DepartmentTables t = patient_tables::forDepartment(department);
    co_await lockPatient(tx, t, patientID, msg::occuredError);
    // The entry as stored; one deleted elsewhere in the meantime is gone here.
    const QueryResult e = co_await tx.execute(
        QStringLiteral("SELECT proce, subtotaltobal, branch FROM %1 WHERE TreatmentID = :treatmentID AND PatientID = "
                       ":id;")
            .arg(t.entries),
        {{QStringLiteral("treatmentID"), treatmentID}, {QStringLiteral("id"), patientID}});
    if (e.isEmpty())
        throw Refused(msg::occuredError);
    const QueryRow &entry = e.first();
    bool ok = true;
    const SqlText subtotalText = entry.value(QStringLiteral("subtotaltobal"));
    // A NULL subtotal subtracts nothing. Text that does not read as a number refuses the deletion.
    const double subtotal = subtotalText ? subtotalText->toDouble(&ok) : 0.0;
    if (!ok)
        throw Refused(msg::occuredError);
    const QueryResult b = co_await tx.execute(
        QStringLiteral("SELECT balance FROM %1 WHERE PatientID = :id FOR UPDATE;").arg(t.balances),
        {{QStringLiteral("id"), patientID}});
    if (b.isEmpty())
        throw Refused(msg::occuredError);
    // The subtraction uses the subtotal stored on the entry, undoing what writeEntry added when
    // the entry was made.
    co_await tx.execute(QStringLiteral("UPDATE %1 SET balance = balance - :recordBal WHERE PatientID = :id;").arg(t.balances),
                        {{QStringLiteral("recordBal"), subtotal}, {QStringLiteral("id"), patientID}});
    const QueryResult d =
        co_await tx.execute(QStringLiteral("DELETE FROM %1 WHERE TreatmentID = :treatmentID;").arg(t.entries),
                            {{QStringLiteral("treatmentID"), treatmentID}});
    // Exactly one deleted row is expected. Anything else rolls back the balance change made above.
    if (d.affectedRows != 1)
        throw Refused(msg::occuredError);
    const QueryResult c = co_await tx.execute(
        QStringLiteral("SELECT COUNT(PatientID) FROM %1 WHERE PatientID = :id;").arg(t.entries),
        {{QStringLiteral("id"), patientID}});
    const qint64 left = c.isEmpty() ? 0 : c.first().at(0).value_or(QString()).toLongLong(&ok);
    if (!ok)
        throw Refused(msg::occuredError);
    // When the last entry goes, the balance row goes with it. This keeps entries and the balance
    // row paired, so that lockBalance's next count of 0 makes the row afresh.
    if (left == 0)
        co_await tx.execute(QStringLiteral("DELETE FROM %1 WHERE PatientID = :id;").arg(t.balances),
                            {{QStringLiteral("id"), patientID}});
    // Dental entries never touch stock. Only other departments' sale texts are put back.
    if (t.department != Department::Dental)
        co_await restock(tx, entry.value(QStringLiteral("proce")).value_or(QString()), entry.value(QStringLiteral("branch")));
}

QCoro::Task<void> deletePatientUnit(Transaction &tx, QString department, int patientID) {
    const DepartmentTables t = patient_tables::forDepartment(department);
    // After the patient's lock, each table of the department is cleared in list order, all in one
    // transaction, so either every row goes or none does.
    co_await lockPatient(tx, t, patientID, msg::occuredError);
    for (const QString &table : patientTables(department))
        co_await tx.execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE PatientID = :id;"),
                            {{QStringLiteral("id"), patientID}});
}

} // namespace

QCoro::Task<Outcome> deleteEntry(QString department, int patientID, QString treatmentID, MySQLService &db) {
    bool ok = false;
    // An id that does not read as a number fails before any transaction starts.
    const qint64 id = treatmentID.toLongLong(&ok);
    if (!ok)
        co_return Outcome::failure(msg::occuredError);
    try {
        co_await db.transaction(
            [department, patientID, id](Transaction &tx) { return deleteEntryUnit(tx, department, patientID, id); });
    } catch (const std::exception &) {
        co_return Outcome::failure(msg::occuredError);
    }
    co_return Outcome::success(msg::recordDeleted);
}

QStringList patientTables(const QString &department) {
    // Any department name other than "Dental" gets the optical tables.
    if (department == QLatin1String("Dental"))
        return {QStringLiteral("patientinfo"),       QStringLiteral("TreatmentRecord"),
                QStringLiteral("PatientBalances"),   QStringLiteral("medicalHistory"),
                QStringLiteral("consent"),           QStringLiteral("orthoContract"),
                QStringLiteral("surgeryForm"),       QStringLiteral("bracesRemovalForm"),
                QStringLiteral("endodonticsForm"),   QStringLiteral("refusalForm"),
                QStringLiteral("cosmeticForm"),      QStringLiteral("oldOrthoPxConsent"),
                QStringLiteral("prosthesisForm")};
    return {QStringLiteral("opticalPatientInfo"), QStringLiteral("opticalTreatmentRecord"),
            QStringLiteral("opticalPatientBalances"), QStringLiteral("opticalReplacementForm"),
            QStringLiteral("opticalWarrantyForm")};
}

QCoro::Task<Outcome> deletePatient(QString department, int patientID, MySQLService &db) {
    try {
        co_await db.transaction(
            [department, patientID](Transaction &tx) { return deletePatientUnit(tx, department, patientID); });
    } catch (const std::exception &) {
        co_return Outcome::failure(msg::occuredError);
    }
    co_return Outcome::success(msg::patientDeleted);
}

// ---------------------------------------------------------------------------
// Patient info

bool isValidEmail(const QString &text) {
    static const QRegularExpression re(
        QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"));
    return text.isEmpty() || re.match(text).hasMatch();
}

QCoro::Task<Outcome> savePatientInfo(QString department, int patientID, PatientContact loaded, PatientContact typed,
                                     MySQLService &db) {
    // A field holds the loaded text, or "" for a NULL value.
    auto unchanged = [](const SqlText &was, const SqlText &now) { return now.value_or(QString()) == was.value_or(QString()); };
    auto filled = [&](const SqlText &was, const SqlText &now) {
        // A required field counts as filled when it has text, or when it was loaded as NULL and
        // left empty. A field loaded as "" and left empty is refused.
        return !now.value_or(QString()).isEmpty() || (unchanged(was, now) && !was);
    };
    if (!filled(loaded.mobile, typed.mobile) || !filled(loaded.complaint, typed.complaint) ||
        !filled(loaded.remarks, typed.remarks) || !filled(loaded.package, typed.package))
        co_return Outcome::failure(msg::fillInBlanks);
    // With nothing changed, no statement runs at all.
    if (unchanged(loaded.mobile, typed.mobile) && unchanged(loaded.email, typed.email) &&
        unchanged(loaded.complaint, typed.complaint) && unchanged(loaded.remarks, typed.remarks) &&
        unchanged(loaded.package, typed.package))
        co_return Outcome::success(msg::noChanges);
    if (!isValidEmail(typed.email.value_or(QString())))
        co_return Outcome::failure(msg::invalidEmail);
    auto written = [&](const SqlText &was, const SqlText &now) {
        // An unchanged field writes back the loaded value, so a NULL stays NULL instead of
        // becoming "".
        return unchanged(was, now) ? param(was) : QVariant(now.value_or(QString()));
    };
    const DepartmentTables t = patient_tables::forDepartment(department);
    bool stale = false;
    try {
        // Written only while the row still holds what the dialog was filled with,
        // byte for byte: the columns' collation would take "ok" for "OK " and
        // write a field's old value back over another copy's edit.
        const QueryResult r = co_await db.execute(
            QStringLiteral("UPDATE %1 SET mobilenumber = :mobnum, emailaddress = :emailAdd, chiefcomplaint = "
                           ":chiefcomp, remarks = :remarks, package = :package WHERE PatientID = :pxID AND "
                           "mobilenumber <=> BINARY :oldMobnum AND emailaddress <=> BINARY :oldEmailAdd AND chiefcomplaint <=> "
                           "BINARY :oldChiefcomp AND remarks <=> BINARY :oldRemarks AND package <=> BINARY :oldPackage;")
                .arg(t.patients),
            {{QStringLiteral("mobnum"), written(loaded.mobile, typed.mobile)},
             {QStringLiteral("emailAdd"), written(loaded.email, typed.email)},
             {QStringLiteral("chiefcomp"), written(loaded.complaint, typed.complaint)},
             {QStringLiteral("remarks"), written(loaded.remarks, typed.remarks)},
             {QStringLiteral("package"), written(loaded.package, typed.package)},
             {QStringLiteral("pxID"), patientID},
             {QStringLiteral("oldMobnum"), param(loaded.mobile)},
             {QStringLiteral("oldEmailAdd"), param(loaded.email)},
             {QStringLiteral("oldChiefcomp"), param(loaded.complaint)},
             {QStringLiteral("oldRemarks"), param(loaded.remarks)},
             {QStringLiteral("oldPackage"), param(loaded.package)}});
        // Zero rows means at least one guarded column no longer holds the loaded value, or the
        // patient is gone.
        if (r.affectedRows != 1)
            stale = true;
    } catch (const std::exception &) {
        co_return Outcome::failure(msg::occurredError);
    }
    if (stale) {
        // Another copy of the program changed the row since it was loaded:
        // the caller shows the stored values, and a new save starts from them.
        Outcome out = Outcome::failure(msg::changedElsewhere);
        out.stale = true;
        co_return out;
    }
    co_return Outcome::success(msg::infoEdited);
}

// Fields stay as SqlText, so NULL can be told apart from "". This is the `loaded` side that
// savePatientInfo compares against.
QCoro::Task<std::optional<PatientContact>> loadPatientContact(QString department, int patientID, MySQLService &db) {
    const DepartmentTables t = patient_tables::forDepartment(department);
    const QueryResult r = co_await db.execute(
        QStringLiteral("SELECT mobilenumber, emailaddress, chiefcomplaint, remarks, package FROM %1 WHERE PatientID = :id")
            .arg(t.patients),
        {{QStringLiteral("id"), patientID}});
    if (r.isEmpty())
        co_return std::nullopt;
    const QueryRow &row = r.first();
    co_return PatientContact{row.value(QStringLiteral("mobilenumber")), row.value(QStringLiteral("emailaddress")),
                             row.value(QStringLiteral("chiefcomplaint")), row.value(QStringLiteral("remarks")),
                             row.value(QStringLiteral("package"))};
}

QCoro::Task<std::optional<QString>> loadPatientType(int patientID, MySQLService &db) {
    const QueryResult r = co_await db.execute(QStringLiteral("SELECT ortho FROM patientinfo WHERE PatientID = :id"),
                                              {{QStringLiteral("id"), patientID}});
    if (r.isEmpty())
        co_return std::nullopt;
    // Only a stored "O" reads as Ortho. NULL or any other value reads as Non-Ortho.
    co_return r.first().at(0) == QStringLiteral("O") ? QStringLiteral("Ortho") : QStringLiteral("Non-Ortho");
}

QCoro::Task<Outcome> changePatientType(int patientID, QString shownType, MySQLService &db) {
    // The statement flips from the type the user was shown. Its WHERE clause needs the stored
    // value to still match that type, so a flip already made elsewhere changes no row and is
    // reported as stale.
    const bool ortho = shownType == QLatin1String("Ortho");
    try {
        const QueryResult r = co_await db.execute(
            ortho ? QStringLiteral("UPDATE patientinfo SET ortho = 'N-O' WHERE PatientID = :pxID AND ortho = 'O'")
                  : QStringLiteral("UPDATE patientinfo SET ortho = 'O' WHERE PatientID = :pxID AND NOT (ortho <=> 'O')"),
            {{QStringLiteral("pxID"), patientID}});
        if (r.affectedRows != 1) {
            Outcome out = Outcome::failure(msg::changedElsewhere);
            out.stale = true;
            co_return out;
        }
    } catch (const std::exception &) {
        co_return Outcome::failure(msg::occurredError);
    }
    co_return Outcome::success(msg::typeChanged);
}

// ---------------------------------------------------------------------------
// Branches

QString addedBranchList(const SqlText &branchList, const QString &branch) {
    // For example, "A" plus "B" gives "A/B". A NULL or empty list gives the branch alone.
    if (!branchList || branchList->isEmpty())
        return branch;
    return *branchList + QLatin1Char('/') + branch;
}

std::optional<QString> removedBranchList(const SqlText &branchList, const QString &branch) {
    QStringList parts = patient_tables::splitBranchList(branchList.value_or(QString()));
    // Only the first place the branch appears is removed. A branch not in the list gives nullopt.
    const qsizetype at = parts.indexOf(branch);
    if (at < 0)
        return std::nullopt;
    parts.removeAt(at);
    return patient_tables::joinBranchList(parts);
}

namespace {
QCoro::Task<Outcome> writeBranchList(QString department, int patientID, SqlText loaded, QString newList,
                                     QString success, MySQLService &db) {
    const DepartmentTables t = patient_tables::forDepartment(department);
    try {
        // Written only while the stored list still equals the loaded one byte for byte, with NULL
        // matching NULL. A list changed elsewhere changes no row and fails, without being marked
        // stale.
        const QueryResult r = co_await db.execute(
            QStringLiteral("UPDATE %1 SET branch = :branch WHERE PatientID = :pxID AND branch <=> BINARY :oldBranch").arg(t.patients),
            {{QStringLiteral("branch"), newList}, {QStringLiteral("pxID"), patientID}, {QStringLiteral("oldBranch"), param(loaded)}});
        if (r.affectedRows != 1)
            co_return Outcome::failure(msg::occurredError);
    } catch (const std::exception &) {
        co_return Outcome::failure(msg::occurredError);
    }
    co_return Outcome::success(success);
}
} // namespace

QCoro::Task<Outcome> addPatientBranch(QString department, int patientID, SqlText loaded, QString branch,
                                      MySQLService &db) {
    // An empty branch, or one already in the list, is refused before anything is written.
    if (branch.isEmpty() || patient_tables::splitBranchList(loaded.value_or(QString())).contains(branch))
        co_return Outcome::failure(msg::occurredError);
    co_return co_await writeBranchList(department, patientID, loaded, addedBranchList(loaded, branch), msg::branchAdded, db);
}

QCoro::Task<Outcome> removePatientBranch(QString department, int patientID, SqlText loaded, QString branch,
                                         MySQLService &db) {
    // A patient must keep at least one branch, so a list of one or none cannot lose another.
    if (patient_tables::splitBranchList(loaded.value_or(QString())).size() <= 1)
        co_return Outcome::failure(msg::cannotEmptyBranches);
    const auto list = removedBranchList(loaded, branch);
    if (!list)
        co_return Outcome::failure(msg::occurredError);
    co_return co_await writeBranchList(department, patientID, loaded, *list, msg::branchRemoved, db);
}

QStringList availableBranches(QStringList all, const QStringList &taken) {
    for (const QString &b : taken)
        all.removeOne(b);
    return all;
}

QCoro::Task<PatientBranches> loadPatientBranches(QString department, int patientID, MySQLService &db) {
    const DepartmentTables t = patient_tables::forDepartment(department);
    const QueryResult p = co_await db.execute(
        QStringLiteral("SELECT branch FROM %1 WHERE PatientID = :id;").arg(t.patients), {{QStringLiteral("id"), patientID}});
    // Unlike the actions above, this throws rather than returning an Outcome, so the caller must
    // catch it.
    if (p.isEmpty())
        throw DbError(QStringLiteral("The patient is gone"));
    const QueryResult all = co_await db.execute(QStringLiteral("SELECT * FROM branches;"));
    PatientBranches out;
    out.branchText = p.first().value(QStringLiteral("branch"));
    out.branches = patient_tables::splitBranchList(out.branchText.value_or(QString()));
    QStringList names;
    for (const QueryRow &row : all.rows)
        names << row.text(QStringLiteral("branch"));
    out.available = availableBranches(names, out.branches);
    co_return out;
}

// ---------------------------------------------------------------------------
// Copy

namespace {
QCoro::Task<void> copyUnit(Transaction &tx, QString fromDepartment, PatientCopy p, bool *exists) {
    // Copying goes across departments: from Dental into the optical table, and from any other
    // department into the dental one.
    const bool toDental = fromDepartment != QLatin1String("Dental");
    const QString target = toDental ? QStringLiteral("patientinfo") : QStringLiteral("opticalPatientInfo");
    // The `<=>` comparisons let NULL match NULL, so a copy with blank fields still finds its
    // earlier twin.
    const Params same{{QStringLiteral("name"), param(p.name)},
                      {QStringLiteral("nickname"), param(p.nickname)},
                      {QStringLiteral("sex"), param(p.sex)},
                      {QStringLiteral("birthdate"), param(p.birthdate)},
                      {QStringLiteral("nationality"), param(p.nationality)},
                      {QStringLiteral("homeaddress"), param(p.address)},
                      {QStringLiteral("mobilenumber"), param(p.mobile)},
                      {QStringLiteral("telephonenumber"), param(p.telephone)},
                      {QStringLiteral("emailaddress"), param(p.email)}};
    // A locking read, so that a copy made at the same moment elsewhere waits or fails.
    const QueryResult c = co_await tx.execute(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE name <=> :name AND nickname <=> :nickname AND sex <=> :sex AND "
                       "birthdate <=> :birthdate AND nationality <=> :nationality AND homeaddress <=> :homeaddress AND "
                       "mobilenumber <=> :mobilenumber AND telephonenumber <=> :telephonenumber AND emailaddress <=> "
                       ":emailaddress FOR UPDATE;")
            .arg(target),
        same);
    bool ok = false;
    // An empty result or an unreadable count is treated as an existing patient, so nothing is
    // inserted.
    const qint64 count = c.isEmpty() ? 1 : c.first().at(0).value_or(QString()).toLongLong(&ok);
    if (c.isEmpty() || !ok || count != 0) {
        *exists = true;
        co_return;
    }
    // Occupation is always NULL. The key "gender" binds the patient's sex.
    Params values{{QStringLiteral("name"), param(p.name)},
                  {QStringLiteral("nickname"), param(p.nickname)},
                  {QStringLiteral("gender"), param(p.sex)},
                  {QStringLiteral("birthdate"), param(p.birthdate)},
                  {QStringLiteral("age"), p.age ? QVariant(*p.age) : QVariant()},
                  {QStringLiteral("nationality"), param(p.nationality)},
                  {QStringLiteral("occupation"), QVariant()},
                  {QStringLiteral("address"), param(p.address)},
                  {QStringLiteral("mobilenumber"), param(p.mobile)},
                  {QStringLiteral("telephone"), param(p.telephone)},
                  {QStringLiteral("email"), param(p.email)},
                  {QStringLiteral("branch"), param(p.branchText)}};
    if (toDental) {
        // Dental copies start as 'N-O' (Non-Ortho in loadPatientType), and both tables get 'None'
        // for complaint, remarks and package.
        values.insert(QStringLiteral("type"), QStringLiteral("N-O"));
        co_await tx.execute(
            QStringLiteral("INSERT INTO patientinfo(name, nickname, sex, birthdate, age, nationality, occupation, "
                           "homeaddress, mobilenumber, telephonenumber, emailaddress, chiefcomplaint, remarks, package, "
                           "ortho, branch) VALUES(:name, :nickname, :gender, :birthdate, :age, :nationality, "
                           ":occupation, :address, :mobilenumber, :telephone, :email, 'None', 'None', 'None', :type, "
                           ":branch);"),
            values);
    } else {
        co_await tx.execute(
            QStringLiteral("INSERT INTO opticalPatientInfo(name, nickname, sex, birthdate, age, nationality, "
                           "occupation, homeaddress, mobilenumber, telephonenumber, emailaddress, chiefcomplaint, "
                           "remarks, package, branch) VALUES(:name, :nickname, :gender, :birthdate, :age, "
                           ":nationality, :occupation, :address, :mobilenumber, :telephone, :email, 'None', 'None', "
                           "'None', :branch);"),
            values);
    }
}
} // namespace

QCoro::Task<Outcome> copyPatient(QString fromDepartment, PatientCopy patient, MySQLService &db) {
    // The flag sits in a shared_ptr, so every copy of the lambda points to the same bool, which is
    // still there to read after the transaction ends.
    auto exists = std::make_shared<bool>(false);
    try {
        co_await db.transaction([fromDepartment, patient, exists](Transaction &tx) {
            return copyUnit(tx, fromDepartment, patient, exists.get());
        });
    } catch (const std::exception &) {
        co_return Outcome::failure(msg::occurredError);
    }
    // A found twin means the unit returned without writing, so nothing was added.
    if (*exists)
        co_return Outcome::failure(msg::patientExists);
    co_return Outcome::success(msg::duplicated);
}

} // namespace velmora::record_actions
