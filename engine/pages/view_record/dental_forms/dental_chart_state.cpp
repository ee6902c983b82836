#include "pages/view_record/dental_forms/dental_chart_state.h"

#include "infra/db_error.h"
#include "infra/log.h"
#include "infra/mysql_service.h"
#include "utils/detached_task.h"
#include "texts/messages.h"

#include <QPointer>
#include <QSet>
#include <QTextBoundaryFinder>
#include <nlohmann/json.hpp>

namespace velmora {

namespace {

using Json = nlohmann::ordered_json;

// The stored text is there but is not a chart: no retry helps.
class UnreadableChart : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const QString kSaveFailed = QStringLiteral("An error has occurred. The chart was not saved.");
const QString kChangedElsewhere =
    QStringLiteral("This chart was changed at another desk; nothing was saved. Close it and open it again.");

// The order of the groups in the stored text.
constexpr std::array<ToothGroupId, 4> kStoredOrder{ToothGroupId::UpperTemp, ToothGroupId::UpperPerm,
                                                   ToothGroupId::LowerTemp, ToothGroupId::LowerPerm};

const QString kRowSuffix[2] = {QStringLiteral("u"), QStringLiteral("l")};

std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }
QString fromUtf8(const std::string &text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

enum class SaveOutcome { Saved, Failed, ChangedElsewhere, Unconfirmed };

// The write and, when it changed nothing, the look at why: the patient is
// gone, another desk saved, or the chart already holds the text.
QCoro::Task<void> saveChartUnit(Transaction &tx, QString update, QString load, Params params, QString text,
                                std::shared_ptr<SaveOutcome> outcome) {
    const QueryResult result = co_await tx.execute(update, params);
    if (result.affectedRows > 0) {
        *outcome = SaveOutcome::Saved;
        co_return;
    }
    const QueryResult now = co_await tx.execute(load, params);
    if (now.isEmpty())
        throw DbError(QStringLiteral("no patient with this identifier"));
    *outcome = now.first().value(QStringLiteral("dentalChart")) == std::optional<QString>(text)
                   ? SaveOutcome::Saved
                   : SaveOutcome::ChangedElsewhere;
}

} // namespace

// The pure rules

ToothGroup DentalChartState::emptyGroup(ToothGroupId id) {
    ToothGroup group;
    for (const QString &suffix : kRowSuffix) {
        ToothRow row;
        for (const QString &tooth : toothGroup(id).teeth)
            row.cells.append({tooth + suffix, QString()});
        group.append(row);
    }
    return group;
}

QString DentalChartState::encode(const Groups &groups) {
    Json list = Json::array();
    for (ToothGroupId id : kStoredOrder) {
        Json rows = Json::array();
        for (const ToothRow &row : groups[size_t(id)]) {
            Json cells = Json::object();
            for (const auto &cell : row.cells)
                cells[utf8(cell.first)] = utf8(cell.second);
            rows.push_back(std::move(cells));
        }
        Json member = Json::object();
        member[utf8(toothGroup(id).key)] = std::move(rows);
        list.push_back(std::move(member));
    }
    // Texts come from QString, so they are valid UTF-8; "replace" only guards.
    return fromUtf8(list.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<DentalChartState::Groups> DentalChartState::decode(const QString &text) {
    // A chart's text is about 1.5 kB (104 cells of one character): a far
    // longer one, or one nested deeper than a chart is, was not written here
    // and is refused before the parser spends time or memory on it.
    constexpr qsizetype kMaxTextLength = 64 * 1024;
    if (text.size() > kMaxTextLength)
        return std::nullopt;
    Json list;
    try {
        list = Json::parse(utf8(text));
    } catch (const Json::exception &) {
        return std::nullopt;
    }
    if (!list.is_array() || list.size() != toothGroups().size())
        return std::nullopt;
    Groups groups;
    QSet<QString> seen;
    for (const Json &member : list) {
        if (!member.is_object() || member.size() != 1)
            return std::nullopt;
        const QString key = fromUtf8(member.begin().key());
        const ToothGroupInfo *info = nullptr;
        for (const ToothGroupInfo &g : toothGroups())
            if (g.key == key)
                info = &g;
        if (!info || seen.contains(key))
            return std::nullopt;
        seen.insert(key);
        const Json &rows = member.begin().value();
        if (!rows.is_array() || rows.size() != 2)
            return std::nullopt;
        ToothGroup group;
        for (int r = 0; r < 2; ++r) {
            const Json &cells = rows[size_t(r)];
            if (!cells.is_object() || cells.size() != size_t(info->teeth.size()))
                return std::nullopt;
            QSet<QString> expected;
            for (const QString &tooth : info->teeth)
                expected.insert(tooth + kRowSuffix[r]);
            ToothRow row;
            for (auto it = cells.begin(); it != cells.end(); ++it) {
                const QString cellKey = fromUtf8(it.key());
                if (!expected.remove(cellKey) || !it.value().is_string())
                    return std::nullopt;
                const QString value = fromUtf8(it.value().get<std::string>());
                if (characterCount(value) > 1)
                    return std::nullopt;
                row.cells.append({cellKey, value});
            }
            group.append(row);
        }
        groups[size_t(info->id)] = group;
    }
    return groups;
}

int DentalChartState::characterCount(const QString &text) {
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString DentalChartState::fitCell(const QString &before, const QString &typed) {
    if (characterCount(typed) <= 1)
        return typed;
    if (!before.isEmpty())
        return before;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, typed);
    const qsizetype end = finder.toNextBoundary();
    return typed.left(end);
}

bool DentalChartState::isFieldChanged(const QList<ToothGroup> &groups) {
    for (const ToothGroup &group : groups)
        for (const ToothRow &row : group)
            for (const auto &cell : row.cells)
                if (!cell.second.isEmpty())
                    return true;
    return false;
}

QString DentalChartState::loadStatement() {
    return QStringLiteral("SELECT dentalChart FROM patientinfo WHERE PatientID = :pxID;");
}

// Writes only over the chart that was loaded (or saved last) by this screen, so
// a chart saved at another desk meanwhile is never overwritten. The comparison
// is on the bytes: the column's collation would take "a" and "A" as equal.
QString DentalChartState::saveStatement() {
    return QStringLiteral("UPDATE patientinfo SET dentalChart = :dentChart WHERE PatientID = :pxID"
                          " AND CAST(dentalChart AS BINARY) <=> CAST(:loaded AS BINARY);");
}

// Load, edit, save

DentalChartState::DentalChartState(int pxID, QObject *parent, bool start) : QObject(parent), _pxID(pxID) {
    for (const ToothGroupInfo &g : toothGroups())
        teeth[size_t(g.id)] = emptyGroup(g.id);
    takeReferences();
    if (start)
        startLoad();
}

const QString DentalChartState::kUnreadable = QStringLiteral(
    "This patient's stored chart cannot be read. Nothing was changed. Please contact your administrator.");

void DentalChartState::launch(QCoro::Task<void> task) {
    runDetached(std::move(task), logs::forms(), this, [this](const QString &text) { emit message(text); });
}

QCoro::Task<void> DentalChartState::getDentalChart() {
    QPointer<DentalChartState> self(this);
    QString failure;
    std::optional<QString> loaded;
    std::optional<Groups> decoded;
    try {
        const QueryResult result =
            co_await MySQLService::instance().execute(loadStatement(), {{QStringLiteral("pxID"), _pxID}});
        if (result.isEmpty())
            throw DbError(QStringLiteral("no patient with this identifier"));
        for (const QueryRow &row : result.rows)
            loaded = row.value(QStringLiteral("dentalChart"));
        if (loaded) {
            decoded = decode(*loaded);
            if (!decoded)
                throw UnreadableChart("the stored chart is not a chart: " + loaded->left(80).toStdString());
        }
    } catch (const UnreadableChart &e) {
        failure = QString::fromUtf8(e.what());
        loadError = kUnreadable;
    } catch (const std::exception &e) { // a DbError's what() is its message
        failure = QString::fromUtf8(e.what());
        loadError = messages::genericError();
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        qCWarning(logs::forms, "the chart of patient %d could not be loaded: %s", _pxID, qPrintable(failure));
        loadFailed = true;
        isLoading = false;
        emit changed();
        emit message(loadError);
        co_return;
    }
    loadError.clear();
    dentalChartJSON = loaded;
    if (decoded) {
        teeth = *decoded;
        storedGroups = decoded;
    }
    takeReferences();
    isLoading = false;
    emit changed();
}

void DentalChartState::edit(ToothGroupId group, int row, const QString &key, const QString &value) {
    ToothGroup &g = teeth[size_t(group)];
    if (row < 0 || row >= g.size())
        return;
    g[row].setValue(key, value);
}

bool DentalChartState::changesMade() const {
    for (const ToothGroupInfo &info : toothGroups()) {
        const ToothGroup &now = teeth[size_t(info.id)];
        const ToothGroup &ref = teethRef[size_t(info.id)];
        if (now.size() != ref.size())
            return true;
        for (int r = 0; r < now.size(); ++r)
            if (!now[r].sameCells(ref[r]))
                return true;
    }
    return false;
}

DentalChartState::SaveStart DentalChartState::save() {
    if (_saving || isLoading || loadFailed)
        return SaveStart::Ignored;
    if (!storedGroups) {
        QList<ToothGroup> all;
        for (const ToothGroupInfo &info : toothGroups())
            all << teeth[size_t(info.id)];
        if (!isFieldChanged(all))
            return SaveStart::Nothing;
    } else if (!changesMade()) {
        return SaveStart::NoChanges;
    }
    launch(saveDentalChart(encode(teeth)));
    return SaveStart::Saving;
}

QCoro::Task<void> DentalChartState::saveDentalChart(QString text) {
    if (_saving)
        co_return;
    QPointer<DentalChartState> self(this);
    _saving = true;
    isLoading = true;
    emit changed();
    const Groups written = teeth;
    const QVariant loaded = dentalChartJSON ? QVariant(*dentalChartJSON) : QVariant();
    const int id = _pxID;
    auto result = std::make_shared<SaveOutcome>(SaveOutcome::Failed);
    QString failure;
    try {
        // A unit of its own, so that a lost connection leaves no doubt.
        co_await MySQLService::instance().transaction([params = Params{{QStringLiteral("dentChart"), text},
                                                                       {QStringLiteral("pxID"), id},
                                                                       {QStringLiteral("loaded"), loaded}},
                                                       text, result](Transaction &tx) {
            return saveChartUnit(tx, saveStatement(), loadStatement(), params, text, result);
        });
    } catch (const CommitOutcomeUnknown &e) {
        failure = QString::fromUtf8(e.what());
        *result = SaveOutcome::Unconfirmed;
    } catch (const std::exception &e) { // a DbError's what() is its message
        failure = QString::fromUtf8(e.what());
        *result = SaveOutcome::Failed;
    }
    const SaveOutcome outcome = *result;
    if (!self)
        co_return;
    _saving = false;
    isLoading = false;
    switch (outcome) {
    case SaveOutcome::Saved:
        dentalChartJSON = text;
        storedGroups = written;
        // Edits typed while the save ran cannot exist (the spinner replaced the
        // cells), so the written chart is the reference.
        teethRef = written;
        emit changed();
        break;
    case SaveOutcome::ChangedElsewhere:
        qCWarning(logs::forms, "the chart of patient %d was changed elsewhere; not saved", id);
        emit changed();
        emit message(kChangedElsewhere);
        break;
    case SaveOutcome::Failed:
        qCWarning(logs::forms, "the chart of patient %d could not be saved: %s", id, qPrintable(failure));
        emit changed();
        emit message(kSaveFailed);
        break;
    case SaveOutcome::Unconfirmed:
        qCWarning(logs::forms, "the chart of patient %d: the save was not confirmed: %s", id, qPrintable(failure));
        emit changed();
        emit message(messages::saveUnconfirmed());
        break;
    }
}

} // namespace velmora
