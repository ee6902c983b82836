#include "engine/pages/view_record/dental_forms/dental_chart_state.h"

#include "engine/infra/db_error.h"
#include "engine/infra/mysql_service.h"
#include "engine/logs/log.h"
#include "engine/texts/messages.h"
#include "engine/utils/detached_task.h"

#include <QPointer>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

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

// The cell keys of one row of a group, as stored and as shown, in tooth order.
struct RowKeys {
    std::vector<std::string> stored;
    QStringList keys;
};

const RowKeys &rowKeys(ToothGroupId group, int row) {
    static const auto table = [] {
        std::array<std::array<RowKeys, 2>, 4> t;
        for (const ToothGroupInfo &info : toothGroups())
            for (int r = 0; r < 2; ++r)
                for (const QString &tooth : info.teeth) {
                    const QString key = tooth + kRowSuffix[r];
                    t[size_t(info.id)][size_t(r)].stored.push_back(utf8(key));
                    t[size_t(info.id)][size_t(r)].keys << key;
                }
        return t;
    }();
    return table[size_t(group)][size_t(row)];
}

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
    for (int r = 0; r < 2; ++r) {
        ToothRow row;
        const QStringList &keys = rowKeys(id, r).keys;
        row.cells.reserve(keys.size());
        for (const QString &key : keys)
            row.cells.append({key, QString()});
        group.append(row);
    }
    return group;
}

namespace {

// `text` as a JSON string, escaped as the JSON library writes it: the quote,
// the backslash and the control characters (by their short escapes, else as
// a six-character escape of four lower-case hex digits); everything else as
// its UTF-8 bytes.
void appendJsonText(QByteArray &out, const QString &text) {
    static const char kHex[] = "0123456789abcdef";
    const QByteArray bytes = text.toUtf8();
    out += '"';
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

} // namespace

// Written directly: the document the JSON library would build first costs far
// more than the text itself.
QString DentalChartState::encode(const Groups &groups) {
    QByteArray out;
    out.reserve(1280);
    out += '[';
    for (ToothGroupId id : kStoredOrder) {
        if (out.size() > 1)
            out += ',';
        out += '{';
        appendJsonText(out, toothGroup(id).key);
        out += ":[";
        bool firstRow = true;
        for (const ToothRow &row : groups[size_t(id)]) {
            if (!firstRow)
                out += ',';
            firstRow = false;
            out += '{';
            bool firstCell = true;
            for (const auto &cell : row.cells) {
                if (!firstCell)
                    out += ',';
                firstCell = false;
                appendJsonText(out, cell.first);
                out += ':';
                appendJsonText(out, cell.second);
            }
            out += '}';
        }
        out += "]}";
    }
    out += ']';
    return QString::fromUtf8(out);
}

namespace {

// Reads a stored text event by event into the four groups, without building
// the document first: a JSON array of four one-member objects, each naming a
// group once, whose value is an array of two row objects holding each cell key
// of the row exactly once with a text of at most one character. Anything else
// (another member, value or nesting) ends the reading.
class ChartReader : public nlohmann::json_sax<Json> {
public:
    DentalChartState::Groups groups;
    bool complete = false;

    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t) override { return false; }
    bool number_unsigned(number_unsigned_t) override { return false; }
    bool number_float(number_float_t, const string_t &) override { return false; }
    bool binary(binary_t &) override { return false; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

    bool start_array(std::size_t) override {
        if (_depth == 0) {
            ++_depth;
            return true;
        }
        // A group's rows, the value of its one member.
        if (_depth != 2 || !_group || _rowsOpened)
            return false;
        _rowsOpened = true;
        _rows.clear();
        ++_depth;
        return true;
    }
    bool start_object(std::size_t) override {
        if (_depth == 1) { // a group's object
            _group = nullptr;
            _rowsOpened = false;
            _rows.clear();
            _members = 0;
        } else if (_depth == 3) { // one of its rows
            if (_rows.size() >= 2)
                return false;
            _expected = &rowKeys(_group->id, int(_rows.size()));
            _found.assign(_expected->stored.size(), false);
            _rows.append(ToothRow());
            _rows.back().cells.reserve(_expected->keys.size());
        } else {
            return false;
        }
        ++_depth;
        return true;
    }
    bool key(string_t &name) override {
        if (_depth == 2) {
            if (++_members > 1)
                return false;
            for (const ToothGroupInfo &g : toothGroups())
                if (g.key == QLatin1StringView(name.data(), qsizetype(name.size())))
                    _group = &g;
            if (!_group || _seen[size_t(_group->id)])
                return false;
            _seen[size_t(_group->id)] = true;
            return true;
        }
        if (_depth != 4)
            return false;
        const auto at = std::find(_expected->stored.begin(), _expected->stored.end(), name);
        if (at == _expected->stored.end() || _found[size_t(at - _expected->stored.begin())])
            return false;
        _cell = int(at - _expected->stored.begin());
        _found[size_t(_cell)] = true;
        return true;
    }
    bool string(string_t &stored) override {
        if (_depth != 4 || _cell < 0)
            return false;
        const QString value = stored.empty() ? QString() : fromUtf8(stored);
        if (DentalChartState::characterCount(value) > 1)
            return false;
        _rows.back().cells.append({_expected->keys[_cell], value});
        _cell = -1;
        return true;
    }
    bool end_object() override {
        if (_depth == 4) { // a row: every cell of it
            if (_rows.back().cells.size() != qsizetype(_expected->stored.size()))
                return false;
        } else if (_depth == 2) { // a group's object: its member and both rows
            if (!_group || _rows.size() != 2 || _rowsOpened)
                return false;
            groups[size_t(_group->id)] = _rows;
            ++_groupsRead;
        } else {
            return false;
        }
        --_depth;
        return true;
    }
    bool end_array() override {
        if (_depth == 3) { // the rows
            if (_rows.size() != 2)
                return false;
            _rowsOpened = false; // closed: the object may end
            --_depth;
            return true;
        }
        if (_depth != 1 || _groupsRead != int(toothGroups().size()))
            return false;
        complete = true;
        --_depth;
        return true;
    }

private:
    int _depth = 0; // containers open
    const ToothGroupInfo *_group = nullptr;
    int _members = 0;
    bool _rowsOpened = false;
    ToothGroup _rows;
    const RowKeys *_expected = nullptr;
    std::vector<bool> _found;
    int _cell = -1;
    std::array<bool, 4> _seen{};
    int _groupsRead = 0;
};

} // namespace

std::optional<DentalChartState::Groups> DentalChartState::decode(const QString &text) {
    // A chart's text is about 1.5 kB (104 cells of one character): a far
    // longer one was not written here and is refused before the parser
    // spends time on it.
    constexpr qsizetype kMaxTextLength = qsizetype{64} * 1024;
    if (text.size() > kMaxTextLength)
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    ChartReader reader;
    try {
        if (!Json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &reader) || !reader.complete)
            return std::nullopt;
    } catch (const Json::exception &) {
        return std::nullopt;
    }
    return reader.groups;
}

int DentalChartState::characterCount(const QString &text) {
    if (text.size() <= 1) // one UTF-16 unit is one character
        return int(text.size());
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
