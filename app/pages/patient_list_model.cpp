#include "pages/patient_list_model.h"

namespace velmora {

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
    case PatientIdRole: return item.id > 0 ? QString::number(item.id) : QString(); // keys start at 1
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
        _rows.reserve(patients.size());
        for (int i = first; i < patients.size(); ++i) {
            const auto &row = patients.at(i);
            _rows.append({row.patientID, AllPatientsState::rowTexts(row, state.dental(), ageAt)});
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

} // namespace velmora
