#pragma once

#include "engine/model/lens_key.h"
#include "engine/pages/view_record/record_actions.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <optional>

namespace velmora {

// The texts of the entry and sale dialogs. They belong to the record, not to a
// dialog: closing a dialog keeps them for its next opening, and they go away
// with the record (the record's state owns them).
class RecordDrafts : public QObject {
public:
    explicit RecordDrafts(QObject *parent) : QObject(parent) {}

    QDate day = QDate::currentDate(); // the Date field, shared by the three dialogs
    QString entryBranch;              // empty while no branch is chosen
    QString procedure, charged, paid;

    QString frameNumber, frameQuantity, frameAmount;
    // The shown frame lookup and what it was made for; changing either clears it.
    std::optional<record_actions::FrameLookup> frameFound;
    bool frameSearched = false;
    QString frameLookupNumber, frameLookupBranch;
    bool frameMissShown = false; // "Frame not found" alternates its colour at each miss

    QString lensType = QStringLiteral("Select"), lensCoating = QStringLiteral("Select"),
            lensSphere = QStringLiteral("Select"), lensCylinder = QStringLiteral("Select"),
            lensAdd = QStringLiteral("Select");
    QString lensQuantity, lensAmount;
    std::optional<record_actions::LensLookup> lensFound;
    bool lensSearched = false;
    std::optional<LensKey> lensLookupKey;
    QString lensLookupBranch;
    bool lensMissShown = false;

    // The frame lookup, when it still belongs to the frame number and branch.
    bool frameLookupCurrent() const {
        return frameSearched && frameLookupNumber == frameNumber && frameLookupBranch == entryBranch;
    }
    bool lensLookupCurrent() const;
    void clearFrameLookup() {
        frameSearched = false;
        frameFound.reset();
    }
    void clearLensLookup() {
        lensSearched = false;
        lensFound.reset();
    }
};

} // namespace velmora
