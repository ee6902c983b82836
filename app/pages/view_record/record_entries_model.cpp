/*
 * Serves the record's entries to a Qt table view. setEntries swaps the whole list inside a model
 * reset, and data and headerData look up each cell through the column enum, giving every cell a
 * font and centred alignment. Rows and columns exist only at the top level, because cells have no
 * children.
 */
#include "app/pages/view_record/record_entries_model.h"

#include "engine/utils/ui/fonts.h"

#include <QFont>

namespace velmora {

namespace {

// The order of the enumerators is the order of the columns. ColumnCount comes last, so its value
// (6) is the count that columnCount reports, and a new column must go before it.
enum Column { Date, Procedure, Charged, Paid, Encoder, Branch, ColumnCount };

// Any column past Encoder gets "Branch". headerData keeps the section below ColumnCount, so only
// the Branch column reaches the default.
QString title(int column) {
    switch (column) {
    case Date: return QStringLiteral("Date");
    case Procedure: return QStringLiteral("Procedure");
    case Charged: return QStringLiteral("Charged");
    case Paid: return QStringLiteral("Paid");
    case Encoder: return QStringLiteral("Encoder");
    default: return QStringLiteral("Branch");
    }
}

// A missing value shows as empty text, except the branch, which shows "N/A".
QString text(const RecordEntry &e, int column) {
    switch (column) {
    case Date: return e.treatmentdate.value_or(QString());
    case Procedure: return e.proce.value_or(QString());
    case Charged: return e.amountcharged.value_or(QString());
    case Paid: return e.amountpaid.value_or(QString());
    case Encoder: return e.encoder.value_or(QString());
    default: return e.branch.value_or(QStringLiteral("N/A"));
    }
}

// The procedure and the amount charged are set a size smaller.
int pointSize(int column) { return column == Procedure || column == Charged ? 13 : 14; }

} // namespace

RecordEntriesModel::RecordEntriesModel(QObject *parent) : QAbstractTableModel(parent) {}

void RecordEntriesModel::setEntries(QList<RecordEntry> entries) {
    // The reset brackets the swap, so attached views drop every old row and index before the list
    // changes.
    beginResetModel();
    _entries = std::move(entries);
    endResetModel();
}

int RecordEntriesModel::rowCount(const QModelIndex &parent) const {
    // A valid parent would be a cell, and cells have no children, so only the root has rows.
    return parent.isValid() ? 0 : int(_entries.size());
}

int RecordEntriesModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant RecordEntriesModel::data(const QModelIndex &index, int role) const {
    // A row past the end of the list (for example an index kept from before a reset) yields no
    // data instead of being read out of range.
    if (!index.isValid() || index.row() >= _entries.size())
        return {};
    switch (role) {
    case Qt::DisplayRole: return text(_entries.at(index.row()), index.column());
    // For example, column 1 (Procedure) gets 13 pt and column 0 (Date) gets 14 pt.
    case Qt::FontRole: return fonts::poppins(pointSize(index.column()));
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    default: return {};
    }
}

QVariant RecordEntriesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal headers within range have data; row headers give nothing.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole: return title(section);
    case Qt::FontRole: return fonts::poppins(14, QFont::Bold);
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    default: return {};
    }
}

} // namespace velmora
