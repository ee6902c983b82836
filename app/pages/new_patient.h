#pragma once

#include "engine/pages/new_patient_state.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedLayout;

namespace velmora {

// Page 3 of the main screen: the registration form.
class NewPatient : public QWidget {
    Q_OBJECT
public:
    explicit NewPatient(QWidget *parent = nullptr);
    NewPatient(QWidget *parent, bool start);

    NewPatientState *state() const { return _state; }
    // Shows the picked date as "MMM / d / yyyy".
    static QString birthdateText(const QDate &date);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showState();
    void pickBirthdate();
    void showAlertDialogSuccess();
    void showAlertDialogRepeat();
    // After "Error, please review your entries!" the fields at fault are
    // marked (property "fault"), until the next submission.
    void markFaults();

    NewPatientState *_state = nullptr;
    QStackedLayout *_stack = nullptr;
    QLabel *_birthdateLabel = nullptr;
    QRadioButton *_male = nullptr;
    QRadioButton *_female = nullptr;
    QRadioButton *_ortho = nullptr;
    QRadioButton *_nonOrtho = nullptr;
    QComboBox *_branches = nullptr;
    QWidget *_branchSpinner = nullptr;
    QPushButton *_branchRetry = nullptr;
    QPushButton *_submit = nullptr;
    bool _syncing = false;
    QMap<QString, QWidget *> _faultMarks; // by NewPatientState::faultyFields() names
};

} // namespace velmora
