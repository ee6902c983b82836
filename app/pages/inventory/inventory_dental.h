#pragma once

#include "engine/pages/inventory/inventory_dental_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace velmora {

class DarkDialog;
class ScreenStack;
class StockTable;

// Page 4 of the main screen: the chain's dental supplies.
class InventoryDental : public QWidget {
    Q_OBJECT
public:
    explicit InventoryDental(QWidget *parent = nullptr);

    InventoryDentalState *state() const { return _state; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showState();
    // The add dialog (`editing` false) or the edit dialog.
    void showItemDialog(bool editing);
    void showDeleteDialog();
    QWidget *noticeHost();

    InventoryDentalState *_state;
    ScreenStack *_body = nullptr;
    QLineEdit *_search = nullptr;
    StockTable *_table = nullptr;
    QPushButton *_addButton = nullptr;
    QPointer<DarkDialog> _dialog;
    bool _dialogEdits = false;
};

} // namespace velmora
