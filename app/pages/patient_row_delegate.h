#pragma once

#include <QStyledItemDelegate>

namespace velmora {

// How a row of the patient list looks: a person icon, the name over the
// nickname, age, mobile number and branches, the dental type on the right;
// the loader row is a still arc, or "Retry" after a failed page.
class PatientRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace velmora
