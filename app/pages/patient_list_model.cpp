/*
 * Backs the patient list view with one row per patient of an AllPatientsState, then a single
 * loader row while the state says more may come. sync is the only path that changes the rows, and
 * it announces each reset, removal and insertion to the view. data serves the roles, building a
 * patient row's texts lazily from the state's patient at the same index, so rows and state must
 * stay aligned between syncs.
 */
#include "app/pages/patient_list_model.h"

namespace velmora {

int PatientListModel::rowCount(const QModelIndex &parent) const {
    // The list is flat, so a valid parent has no rows; 3 patients plus a loader give 4.
    return parent.isValid() ? 0 : int(_rows.size()) + (_loader ? 1 : 0);
}

QVariant PatientListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    // The loader row sits just past the last patient, so its row number equals the patient count.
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
    case Qt::DisplayRole: return textsOf(index.row()).title;
    case SubtitleRole: return textsOf(index.row()).subtitle;
    case TrailingRole: return textsOf(index.row()).trailing;
    case PatientIdRole: return item.id > 0 ? QString::number(item.id) : QString(); // keys start at 1
    case LoaderRole:
    case FailedRole: return false;
    default: return {};
    }
}

const AllPatientsState::RowTexts &PatientListModel::textsOf(int row) const {
    const Item &item = _rows.at(row);
    // The texts are built once and cached in the mutable field, from the moment stored when the
    // row was added, so redraws reuse them.
    if (!item.texts)
        item.texts = AllPatientsState::rowTexts(_state->patients().at(row), _state->dental(), *item.ageAt);
    return *item.texts;
}

void PatientListModel::sync(const AllPatientsState &state) {
    _state = &state;
    const auto &patients = state.patients();
    // A shrinking list cannot be matched by appending, so it restarts like a new generation; the
    // all-ones start value makes the first sync restart too.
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
        // One moment per build.
        const auto ageAt = std::make_shared<const patient_tables::AgeAt>(patient_tables::now());
        beginInsertRows({}, first, int(patients.size()) - 1);
        _rows.reserve(patients.size());
        for (int i = first; i < patients.size(); ++i)
            _rows.append({patients.at(i).patientID, ageAt, std::nullopt});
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

} // namespace velmora
