#pragma once

#include "engine/pages/all_patients_state.h"

#include <QAbstractListModel>
#include <memory>
#include <optional>

namespace velmora {

// The rows of the list view: the patients, then one loader row while more may come.
class PatientListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { SubtitleRole = Qt::UserRole + 1, TrailingRole, PatientIdRole, LoaderRole, FailedRole };
    explicit PatientListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Brings the rows in line with the state: appends new rows, or starts over
    // after a reset. Ages are computed from one moment per call: a row's texts
    // are made when it is first asked for (drawn), from the moment of the call
    // that added it, so rows never drawn cost none. The state must outlive the
    // model and tell it every change of its rows through this call.
    void sync(const AllPatientsState &state);
    int patientCount() const { return int(_rows.size()); }
    bool hasLoaderRow() const { return _loader; }

private:
    struct Item {
        int id = 0;                                         // made a text when asked for; 0: the row had none
        std::shared_ptr<const patient_tables::AgeAt> ageAt; // the moment of the call that added it
        mutable std::optional<AllPatientsState::RowTexts> texts;
    };
    const AllPatientsState::RowTexts &textsOf(int row) const;

    const AllPatientsState *_state = nullptr;
    QList<Item> _rows;
    bool _loader = false;
    bool _failed = false;
    quint64 _generation = ~0ULL;
};

} // namespace velmora
