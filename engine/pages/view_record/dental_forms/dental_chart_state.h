#pragma once

#include "engine/pages/view_record/dental_forms/tooth_row.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace velmora {

// The dental chart's values, its load and its save. One chart of one patient,
// kept in `patientinfo.dentalChart` as compact JSON.
class DentalChartState : public QObject {
    Q_OBJECT
public:
    using Groups = std::array<ToothGroup, 4>; // indexed by ToothGroupId

    // `start` runs the load at once (not awaited).
    explicit DentalChartState(int pxID, QObject *parent = nullptr, bool start = true);

    // A group with every cell "" in the tooth order.
    static ToothGroup emptyGroup(ToothGroupId id);
    // The stored text of `groups`: four one-member objects in the stored order
    // (upper temporary, upper permanent, lower temporary, lower permanent), compact.
    static QString encode(const Groups &groups);
    // The groups of a stored text, each found by its key; absent when the text
    // is not a chart: not a JSON array of four one-member objects naming the
    // four groups, each with its two rows holding exactly the group's cells as
    // texts of at most one character.
    static std::optional<Groups> decode(const QString &text);
    // How many characters a person sees in `text` (an accented letter or an
    // emoji counts once).
    static int characterCount(const QString &text);
    // What a cell holds after its text became `typed`, having held `before`: at
    // most one character; a cell that already held one refuses further typing,
    // an empty one keeps the first character of what arrived.
    static QString fitCell(const QString &before, const QString &typed);
    // True as soon as any cell of `groups` is not "".
    static bool isFieldChanged(const QList<ToothGroup> &groups);

    int pxID() const { return _pxID; }

    // The column as loaded, replaced by the stored text after each save.
    std::optional<QString> dentalChartJSON;
    bool isLoading = true;
    // The chart could not be loaded: nothing is shown and nothing is ever saved.
    bool loadFailed = false;
    // What the screen says of a failed load: the stored text is not a chart
    // (kUnreadable), or the generic text (a statement failed).
    QString loadError;
    static const QString kUnreadable;
    // The groups as last loaded or saved; absent while the patient has no stored chart.
    std::optional<Groups> storedGroups;
    Groups teeth;    // being edited
    Groups teethRef; // the reference copies taken after the load and after each save

    QCoro::Task<void> getDentalChart();
    // Starts the load (not awaited).
    void startLoad() { launch(getDentalChart()); }

    // Stores `value` in a cell of `group`'s row `row` (0 upper, 1 lower).
    void edit(ToothGroupId group, int row, const QString &key, const QString &value);
    // Some group differs from its reference copy.
    bool changesMade() const;

    enum class SaveStart { Nothing, NoChanges, Saving, Ignored };
    // The SAVE button: decides what the press does and starts the save when
    // there is something to write (not awaited).
    SaveStart save();
    // Writes the chart while the stored one is still the one loaded.
    QCoro::Task<void> saveDentalChart(QString text);
    bool isSaving() const { return _saving; }

    static QString loadStatement();
    static QString saveStatement();

signals:
    void changed();                    // rebuild
    void message(const QString &text); // for the message bar

private:
    void takeReferences() { teethRef = teeth; }
    // Starts a coroutine nobody awaits; a failure it lets out shows the generic message.
    void launch(QCoro::Task<void> task);

    int _pxID;
    bool _saving = false;
};

} // namespace velmora
