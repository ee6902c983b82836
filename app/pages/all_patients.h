#pragma once

#include "app/pages/patient_list_model.h"
#include "engine/pages/all_patients_state.h"

#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedLayout;

namespace velmora {

// Page 1 of the main screen, and the list a registration or a deletion opens
// on its own: search, branch choice and the paged list of patients.
class AllPatients : public QWidget {
    Q_OBJECT
public:
    explicit AllPatients(QWidget *parent = nullptr);
    // For tests and the benchmark: a state that does not load on its own.
    AllPatients(QWidget *parent, bool start);

    AllPatientsState *state() const { return _state; }
    PatientListModel *model() const { return _model; }
    QListView *listView() const { return _list; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showState();
    void maybeLoadMore();
    void openPatient(int row);
    // What a click or Enter on a row does: the patient's record, or the loader row's retry.
    void chooseRow(const QModelIndex &index);
    // Runs one of the state's loads to its end; an escaped failure shows the generic message.
    void runLoad(QCoro::Task<void> task);

    AllPatientsState *_state = nullptr;
    PatientListModel *_model = nullptr;
    QLineEdit *_search = nullptr;
    QPushButton *_searchButton = nullptr;
    QComboBox *_branches = nullptr;
    QListView *_list = nullptr;
    QStackedLayout *_stack = nullptr;
    QWidget *_spinner = nullptr;
    QWidget *_failed = nullptr;
    QLabel *_failedText = nullptr; // what the failed first page says
    QPushButton *_branchRetry = nullptr;
    bool _syncingBranches = false;
    bool _focusResults = false; // a search ran from the keyboard: its first row takes the focus
    // What the dropdown shows, so a new state that changes neither leaves it alone.
    std::optional<QStringList> _shownChoices;
    std::optional<QString> _shownChoice;
};

} // namespace velmora
