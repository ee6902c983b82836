#include "pages/all_patients.h"

#include "infra/mysql_service.h"
#include "model/patient_tables.h"
#include "pages/view_record/view_record.h"
#include "utils/app_colors.h"
#include "utils/navigator.h"
#include "utils/shared_pref/preferences.h"
#include "utils/ui/popup_inside.h"
#include "utils/ui/fonts.h"
#include "utils/ui/message_bar.h"
#include "utils/ui/page_parts.h"
#include "utils/ui/spinner.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

const QString AllPatientsState::kAll = QStringLiteral("All");

namespace {

const QString kGenericError = QStringLiteral("An error has occurred.");

QString orNull(const SqlText &value) { return value.value_or(QStringLiteral("null")); }

SqlText column(const AllPatientsState::Row &row, const QString &name) {
    const auto it = row.constFind(name);
    return it == row.constEnd() ? SqlText() : *it;
}

} // namespace

// --- state ---------------------------------------------------------------------

AllPatientsState::AllPatientsState(QObject *parent, bool start) : QObject(parent) {
    const Preferences &store = Preferences::store();
    // Any stored department but the dental one lists the optical patients.
    _department = departmentOrOptical(store.textOrNull(QStringLiteral("department")));
    _role = roleFromText(store.textOrNull(QStringLiteral("role")));
    if (start)
        init(); // catches its own failures
}

QCoro::Task<void> AllPatientsState::init() {
    QPointer<AllPatientsState> self(this);
    co_await getBranches();
    if (!self)
        co_return;
    co_await loadPatients(true);
}

QCoro::Task<void> AllPatientsState::getBranches() {
    QPointer<AllPatientsState> self(this);
    _branchOptions.clear();
    _selectedBranch.reset();
    if (_role == Role::Admin) {
        _branchOptions << kAll;
        _selectedBranch = kAll;
        const std::optional<QStringList> names = co_await patient_tables::readBranchNames();
        if (!self)
            co_return;
        // Without the names "All" still lists every patient; the single branches are missing.
        if (names)
            _branchOptions << *names;
        else
            emit message(kGenericError);
    } else {
        const Preferences &store = Preferences::store();
        const QString key = dental() ? QStringLiteral("dentalPermissions") : QStringLiteral("opticalPermissions");
        _branchOptions = store.list(key).value_or(QStringList());
        if (!_branchOptions.isEmpty())
            _selectedBranch = _branchOptions.first();
    }
    _branchesRead = true;
    emit changed();
}

QString AllPatientsState::buildQuery(bool dental, bool allBranches, bool hasLastId, bool searching) {
    const QString nl = QStringLiteral("\n");
    const QString search = QStringLiteral("name LIKE :search ESCAPE '!'");
    QString sql = (dental ? QStringLiteral("SELECT PatientID, name, nickname, ortho, birthdate, mobilenumber, branch\n")
                          : QStringLiteral("SELECT PatientID, name, nickname, birthdate, mobilenumber, branch\n")) +
                  QStringLiteral("FROM %1\n").arg(tablesOf(dental ? Department::Dental : Department::Optical).patients);
    if (allBranches) {
        if (!hasLastId) {
            sql += (searching ? QStringLiteral("WHERE ") + search : QString()) + nl;
        } else {
            sql += QStringLiteral("WHERE PatientID < :lastId\n");
            sql += (searching ? QStringLiteral("AND ") + search : QString()) + nl;
        }
    } else {
        // Whole names between the separators of the BranchList.
        sql += QStringLiteral("WHERE CONCAT('/', branch, '/') LIKE :branch ESCAPE '!'\n");
        if (hasLastId)
            sql += QStringLiteral("AND PatientID < :lastId\n");
        sql += (searching ? QStringLiteral("AND ") + search : QString()) + nl;
    }
    sql += QStringLiteral("ORDER BY PatientID DESC\nLIMIT :limit\n");
    return sql;
}

Params AllPatientsState::plainParams(const std::optional<QString> &branch, std::optional<qint64> lastId,
                                     const std::optional<QString> &search) {
    Params p;
    p.insert(QStringLiteral("limit"), kPageSize);
    if (lastId)
        p.insert(QStringLiteral("lastId"), *lastId);
    if (search)
        p.insert(QStringLiteral("search"), patient_tables::containsPattern(*search));
    if (branch)
        p.insert(QStringLiteral("branch"), patient_tables::branchPattern(*branch));
    return p;
}

namespace {

// More pieces narrow the candidates further; a handful spread over the text
// is enough, and each is one more index lookup per candidate.
constexpr int kMaxTrigrams = 6;

QStringList spreadTrigrams(const QString &search) {
    const QStringList all = patient_tables::trigrams(search);
    if (all.size() <= kMaxTrigrams)
        return all;
    QStringList picked;
    for (int i = 0; i < kMaxTrigrams; ++i)
        picked << all.at(qsizetype(i) * (all.size() - 1) / (kMaxTrigrams - 1));
    return picked;
}

} // namespace

AllPatientsState::PageQuery AllPatientsState::pageQuery(bool dental, const std::optional<QString> &branch,
                                                        std::optional<qint64> lastId,
                                                        const std::optional<QString> &search) {
    PageQuery q;
    q.params = plainParams(branch, lastId, search);
    // A name holding "/" spans two entries of the branch table: the plain filter alone.
    const bool byBranchTable = branch && !branch->contains(u'/');
    const QStringList pieces = search ? spreadTrigrams(*search) : QStringList();
    const QString &patients = tablesOf(dental ? Department::Dental : Department::Optical).patients;
    const QString branchesTable = dental ? QStringLiteral("patientBranches") : QStringLiteral("opticalPatientBranches");
    const QString trigramsTable = dental ? QStringLiteral("patientTrigrams") : QStringLiteral("opticalPatientTrigrams");
    if (!byBranchTable && pieces.isEmpty()) {
        q.sql = buildQuery(dental, !branch, lastId.has_value(), search.has_value());
        return q;
    }
    QString sql = dental ? QStringLiteral("SELECT p.PatientID, p.name, p.nickname, p.ortho, p.birthdate, p.mobilenumber, "
                                          "p.branch\n")
                         : QStringLiteral("SELECT p.PatientID, p.name, p.nickname, p.birthdate, p.mobilenumber, p.branch\n");
    // Each piece of the search must be a piece of the name, and the branch one
    // of the patient's. The index tables come first and the patient row last,
    // so a candidate is read only once every index table holds it; the server
    // starts from whichever index table is the most selective and keeps key order.
    struct Index {
        QString table, alias, column, param;
    };
    QList<Index> indexes;
    for (int i = 0; i < pieces.size(); ++i) {
        const QString name = QStringLiteral("tri%1").arg(i + 1);
        indexes.append({trigramsTable, QStringLiteral("t%1").arg(i + 1), QStringLiteral("tri"), QStringLiteral(":") + name});
        q.params.insert(name, pieces.at(i));
    }
    if (byBranchTable) {
        indexes.append({branchesTable, QStringLiteral("b"), QStringLiteral("branch"), QStringLiteral("LEFT(:branchName, 255)")});
        q.params.insert(QStringLiteral("branchName"), *branch);
    }
    const QString first = indexes.first().alias;
    QStringList conditions;
    conditions << QStringLiteral("%1.%2 = %3").arg(first, indexes.first().column, indexes.first().param);
    sql += QStringLiteral("FROM %1 AS %2\n").arg(indexes.first().table, first);
    for (qsizetype i = 1; i < indexes.size(); ++i) {
        const Index &x = indexes.at(i);
        sql += QStringLiteral("JOIN %1 AS %2 ON %2.%3 = %4 AND %2.PatientID = %5.PatientID\n")
                   .arg(x.table, x.alias, x.column, x.param, first);
    }
    sql += QStringLiteral("JOIN %1 AS p ON p.PatientID = %2.PatientID\n").arg(patients, first);
    if (branch)
        conditions << QStringLiteral("CONCAT('/', p.branch, '/') LIKE :branch ESCAPE '!'");
    if (lastId)
        conditions << QStringLiteral("p.PatientID < :lastId");
    if (search)
        conditions << QStringLiteral("p.name LIKE :search ESCAPE '!'");
    if (!conditions.isEmpty())
        sql += QStringLiteral("WHERE ") + conditions.join(QStringLiteral("\nAND ")) + QStringLiteral("\n");
    sql += QStringLiteral("ORDER BY p.PatientID DESC\nLIMIT :limit\n");
    q.sql = sql;
    return q;
}

QString AllPatientsState::currentQuery() const {
    return pageQuery(dental(), _selectedBranch == kAll ? std::nullopt : _selectedBranch, _lastId, _searchText).sql;
}

Params AllPatientsState::currentParams() const {
    return pageQuery(dental(), _selectedBranch == kAll ? std::nullopt : _selectedBranch, _lastId, _searchText).params;
}

QCoro::Task<void> AllPatientsState::loadPatients(bool reset) {
    if (reset) {
        // Whatever is in flight belongs to the old list now.
        ++_generation;
        _patients.clear();
        _lastId.reset();
        _hasMore = true;
        _isLoading = true;
        _isFetching = false;
        _loadFailed = false;
        emit changed();
    } else if (_isFetching) {
        co_return;
    }
    if (!_hasMore)
        co_return;
    if (!_selectedBranch) {
        // No branch to list (no permissions, or the choices are not read yet).
        if (_branchesRead)
            _hasMore = false;
        _isLoading = !_branchesRead;
        emit changed();
        co_return;
    }

    QPointer<AllPatientsState> self(this);
    const quint64 generation = _generation;
    _isFetching = true;
    _loadFailed = false;
    ++_requestsMade;
    const PageQuery query =
        pageQuery(dental(), _selectedBranch == kAll ? std::nullopt : _selectedBranch, _lastId, _searchText);
    const QString &sql = query.sql;
    const Params &params = query.params;
    QueryResult result;
    bool failed = false;
    try {
        result = co_await MySQLService::instance().execute(sql, params);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self || generation != _generation)
        co_return; // the screen is gone, or a newer search or branch replaced this list
    _isFetching = false;
    _isLoading = false;
    if (failed) {
        // The rows, lastId and hasMore stay: a retry asks for the same page.
        _loadFailed = true;
        emit message(kGenericError);
        emit changed();
        co_return;
    }
    if (result.rows.empty()) {
        _hasMore = false;
        emit changed();
        co_return;
    }
    _patients.reserve(_patients.size() + qsizetype(result.rows.size()));
    for (const QueryRow &row : result.rows) {
        Row r;
        const QStringList &columns = row.columns();
        r.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            r.insert(columns.at(i), row.at(i));
        _patients.append(std::move(r));
    }
    bool ok = false;
    const qint64 last = result.rows.back().value(QStringLiteral("PatientID")).value_or(QString()).toLongLong(&ok);
    if (ok)
        _lastId = last;
    else
        _hasMore = false; // cannot page on past an unreadable key
    emit changed();
}

void AllPatientsState::searchPatients() {
    const QString trimmed = _searchField.trimmed();
    if (trimmed.isEmpty())
        _searchText.reset();
    else
        _searchText = trimmed;
    loadPatients(true); // catches its own failures
}

void AllPatientsState::chooseBranch(const QString &branch) {
    _selectedBranch = branch;
    _searchField.clear();
    _searchText.reset();
    loadPatients(true); // catches its own failures
    emit changed();
}

QString AllPatientsState::selectPatient(int index) {
    if (index < 0 || index >= _patients.size())
        return {};
    const QString id = column(_patients.at(index), QStringLiteral("PatientID")).value_or(QString());
    if (id.isEmpty())
        return {};
    Preferences &store = SelectedPatient::get();
    store.setText(QStringLiteral("pxID"), id); // saved in the background
    return id;
}

AllPatientsState::RowTexts AllPatientsState::rowTexts(const Row &row, bool dental, const QDateTime &at) {
    return rowTexts(row, dental, patient_tables::AgeAt(at));
}

AllPatientsState::RowTexts AllPatientsState::rowTexts(const Row &row, bool dental, const patient_tables::AgeAt &ageAt) {
    RowTexts t;
    t.title = orNull(column(row, QStringLiteral("name")));
    const SqlText birthdate = column(row, QStringLiteral("birthdate"));
    const std::optional<int> age = birthdate ? ageAt(*birthdate) : std::nullopt;
    t.subtitle = orNull(column(row, QStringLiteral("nickname"))) + QStringLiteral("  |  ") +
                 (age ? QString::number(*age) : QStringLiteral("-")) + QStringLiteral(" y.o.  |  ") +
                 orNull(column(row, QStringLiteral("mobilenumber"))) + QStringLiteral("  |  ") +
                 orNull(column(row, QStringLiteral("branch")));
    if (dental)
        t.trailing = column(row, QStringLiteral("ortho")).value_or(QString());
    return t;
}

// --- model ---------------------------------------------------------------------

int PatientListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_rows.size()) + (_loader ? 1 : 0);
}

QVariant PatientListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    if (index.row() == _rows.size()) { // the loader row
        switch (role) {
        case LoaderRole: return true;
        case FailedRole: return _failed;
        case Qt::DisplayRole: return _failed ? QStringLiteral("Retry") : QString();
        default: return {};
        }
    }
    const Item &item = _rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return item.texts.title;
    case SubtitleRole: return item.texts.subtitle;
    case TrailingRole: return item.texts.trailing;
    case PatientIdRole: return item.id;
    case LoaderRole: return false;
    case FailedRole: return false;
    default: return {};
    }
}

void PatientListModel::sync(const AllPatientsState &state) {
    const auto &patients = state.patients();
    const patient_tables::AgeAt ageAt(patient_tables::now()); // one moment per build
    const bool restart = state.generation() != _generation || patients.size() < _rows.size();
    if (restart) {
        beginResetModel();
        _rows.clear();
        _generation = state.generation();
        _loader = false;
        endResetModel();
    }
    // The loader row goes first, so new rows land where it stood.
    if (_loader && (!state.hasMore() || patients.size() > _rows.size())) {
        beginRemoveRows({}, int(_rows.size()), int(_rows.size()));
        _loader = false;
        endRemoveRows();
    }
    if (patients.size() > _rows.size()) {
        const int first = int(_rows.size());
        beginInsertRows({}, first, int(patients.size()) - 1);
        for (int i = first; i < patients.size(); ++i) {
            const auto &row = patients.at(i);
            _rows.append({column(row, QStringLiteral("PatientID")).value_or(QString()),
                          AllPatientsState::rowTexts(row, state.dental(), ageAt)});
        }
        endInsertRows();
    }
    if (state.hasMore() && !_loader) {
        beginInsertRows({}, int(_rows.size()), int(_rows.size()));
        _loader = true;
        _failed = state.loadFailed();
        endInsertRows();
    } else if (_loader && _failed != state.loadFailed()) {
        _failed = state.loadFailed();
        const QModelIndex i = index(int(_rows.size()));
        emit dataChanged(i, i);
    }
}

// --- view ----------------------------------------------------------------------

namespace {

class PatientRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override {
        return {200, index.data(PatientListModel::LoaderRole).toBool() ? 48 : 64};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, QColor(0, 0, 0, 14));
        if (index.data(PatientListModel::LoaderRole).toBool()) {
            if (index.data(PatientListModel::FailedRole).toBool()) {
                p->setPen(AppColors::mainColor());
                p->setFont(fonts::montserrat(14, QFont::DemiBold));
                p->drawText(r, Qt::AlignCenter, QStringLiteral("Retry"));
            } else {
                // A small still arc: the list asks for the next page when this row shows.
                p->setPen(QPen(AppColors::mainColor(), 3, Qt::SolidLine, Qt::RoundCap));
                const QRect c(r.center().x() - 10, r.center().y() - 10, 20, 20);
                p->drawArc(c, 90 * 16, 270 * 16);
            }
            p->restore();
            return;
        }
        // Person icon.
        const QRect icon(r.left() + 16, r.center().y() - 14, 28, 28);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0x75, 0x75, 0x75));
        p->drawEllipse(QRectF(icon.left() + 8, icon.top() + 1, 12, 12));
        QPainterPath body;
        body.addRoundedRect(QRectF(icon.left() + 2, icon.top() + 15, 24, 13), 6, 6);
        p->drawPath(body);

        const int textLeft = icon.right() + 18;
        const QString trailing = index.data(PatientListModel::TrailingRole).toString();
        const int trailingWidth = trailing.isEmpty() ? 0 : 60;
        const QRect textRect(textLeft, r.top() + 8, r.right() - textLeft - trailingWidth - 16, r.height() - 16);
        p->setPen(QColor(0x21, 0x21, 0x21));
        p->setFont(fonts::poppins(16));
        const QRect titleRect(textRect.left(), textRect.top(), textRect.width(), textRect.height() / 2 + 2);
        p->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(p->font()).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                       titleRect.width()));
        p->setPen(QColor(0x61, 0x61, 0x61));
        p->setFont(fonts::poppins(13));
        const QRect subRect(textRect.left(), titleRect.bottom(), textRect.width(), textRect.height() / 2 - 2);
        p->drawText(subRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(p->font()).elidedText(index.data(PatientListModel::SubtitleRole).toString(),
                                                       Qt::ElideRight, subRect.width()));
        if (!trailing.isEmpty()) {
            p->setPen(QColor(0x42, 0x42, 0x42));
            p->setFont(fonts::poppins(14));
            p->drawText(QRect(r.right() - trailingWidth - 16, r.top(), trailingWidth, r.height()),
                        Qt::AlignRight | Qt::AlignVCenter, trailing);
        }
        // Thin grey separator.
        p->setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p->restore();
    }
};

} // namespace

AllPatients::AllPatients(QWidget *parent) : AllPatients(parent, true) {}

AllPatients::AllPatients(QWidget *parent, bool start) : QWidget(parent) {
    page_parts::setUpWhitePage(this, QStringLiteral("allPatients"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("searchField"));
    _search->setPlaceholderText(QStringLiteral("Search"));
    _search->setFont(fonts::montserrat(15));
    _search->setMinimumHeight(40);
    _search->setTextMargins(8, 0, 8, 0);
    _searchButton = new QPushButton(this);
    _searchButton->setObjectName(QStringLiteral("searchButton"));
    _searchButton->setToolTip(QStringLiteral("Search"));
    _searchButton->setCursor(Qt::PointingHandCursor);
    _searchButton->setFixedSize(40, 40);
    {
        // A magnifier.
        QPixmap pm(QSize(24, 24) * devicePixelRatioF());
        pm.setDevicePixelRatio(devicePixelRatioF());
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x42, 0x42, 0x42), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(QRectF(3, 3, 12, 12));
        p.drawLine(QPointF(13.5, 13.5), QPointF(20, 20));
        p.end();
        _searchButton->setIcon(QIcon(pm));
        _searchButton->setIconSize(QSize(24, 24));
    }
    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(4);
    searchRow->addWidget(_search, 1);
    searchRow->addWidget(_searchButton);
    top->addLayout(searchRow, 2);

    auto *branchRow = new QHBoxLayout;
    auto *branchLabel = new QLabel(QStringLiteral("Branch: "), this);
    branchLabel->setObjectName(QStringLiteral("branchLabel"));
    branchLabel->setFont(fonts::poppins(15));
    _branches = new QComboBox(this);
    _branches->setObjectName(QStringLiteral("branchDropdown"));
    _branches->setFont(fonts::poppins(14));
    _branches->setMinimumHeight(40);
    keepPopupInsideWindow(_branches);
    branchRow->addWidget(branchLabel);
    branchRow->addWidget(_branches, 1);
    top->addLayout(branchRow, 1);
    column->addLayout(top);

    _stack = new QStackedLayout;
    auto *spinnerBox = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    _spinner = new Spinner(spinnerBox, AppColors::mainColor());
    spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    _list = new QListView(this);
    _list->setObjectName(QStringLiteral("patientList"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setUniformItemSizes(false);
    _list->setMouseTracking(true);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setItemDelegate(new PatientRowDelegate(_list));
    // A grey handle on a light track, so the position in a long list shows.
    _list->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: #f0f0f0; width: 10px; margin: 0; border: none; }"
                       "QScrollBar::handle:vertical { background: #9e9e9e; border-radius: 5px; min-height: 32px; }"
                       "QScrollBar::handle:vertical:hover { background: #757575; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    _model = new PatientListModel(this);
    _list->setModel(_model);
    _stack->addWidget(spinnerBox);
    _stack->addWidget(_list);
    column->addLayout(_stack, 1);

    _state = new AllPatientsState(this, false);

    connect(_state, &AllPatientsState::changed, this, &AllPatients::rebuild);
    connect(_state, &AllPatientsState::message, this, [this](const QString &text) { showMessageBar(this, text); });
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) { _state->setSearchFieldText(text); });
    auto search = [this] {
        _state->setSearchFieldText(_search->text());
        _state->searchPatients();
        _search->clearFocus();
    };
    connect(_search, &QLineEdit::returnPressed, this, search);
    connect(_searchButton, &QPushButton::clicked, this, search);
    connect(_branches, &QComboBox::activated, this, [this](int index) {
        if (_syncingBranches || index < 0)
            return;
        const QString branch = _branches->itemText(index);
        _search->blockSignals(true);
        _search->clear();
        _search->blockSignals(false);
        _state->chooseBranch(branch);
    });
    connect(_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.data(PatientListModel::LoaderRole).toBool()) {
            if (index.data(PatientListModel::FailedRole).toBool())
                _state->loadPatients(); // retry the same page
            return;
        }
        openPatient(index.row());
    });
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &AllPatients::maybeLoadMore);

    rebuild();
    if (start)
        _state->init(); // catches its own failures
}

void AllPatients::rebuild() {
    _syncingBranches = true;
    page_parts::showChoices(_branches, _state->branchOptions(), _state->selectedBranch());
    _syncingBranches = false;
    if (_search->text() != _state->searchFieldText()) {
        _search->blockSignals(true);
        _search->setText(_state->searchFieldText());
        _search->blockSignals(false);
    }

    _model->sync(*_state);
    _stack->setCurrentIndex(_state->isLoading() ? 0 : 1);
    // The loader row asks for the next page once it is on screen; after layout.
    QTimer::singleShot(0, this, &AllPatients::maybeLoadMore);
}

void AllPatients::maybeLoadMore() {
    if (!_model->hasLoaderRow() || _state->isFetching() || _state->isLoading() || _state->loadFailed() ||
        !_state->hasMore() || !_list->isVisible())
        return;
    const QModelIndex loader = _model->index(_model->rowCount() - 1);
    if (_list->visualRect(loader).intersects(_list->viewport()->rect()))
        _state->loadPatients(); // catches its own failures
}

void AllPatients::openPatient(int row) {
    const QString id = _state->selectPatient(row);
    if (id.isEmpty())
        return;
    // Over the main screen; the list stays as it is when the record closes.
    if (Navigator *nav = Navigator::instance())
        nav->push(new ViewRecord);
}

void AllPatients::mousePressEvent(QMouseEvent *event) {
    page_parts::takeFocus(this);
    QWidget::mousePressEvent(event);
}

} // namespace velmora
