#pragma once

#include "engine/utils/side_menu_state.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class SideMenu : public QWidget {
    Q_OBJECT
public:
    using ItemSelected = std::function<void(Page page)>;

    SideMenu(Page selected, ItemSelected onItemSelected, QWidget *parent = nullptr);

    const SideMenuState &state() const { return _state; }
    Page selected() const { return _selected; }
    void setSelected(Page page); // the main screen's page, for highlighting

    // Colour and text style of the entry that opens `page`.
    QColor iconColor(Page page) const;
    QFont textStyle(Page page) const;

    void toggleInventory();
    void switchDepartment();
    void showAlertDialogLogout();

private:
    struct Entry {
        QPushButton *button = nullptr;
        QString icon;
        std::optional<Page> page; // absent: not a page entry (group, switch)
        int iconSize = 24;
    };

    QWidget *buildHeader();
    void addPageEntry(const PageRow &row);
    void addEntry(const QString &name, const QString &text, const QString &icon, std::optional<Page> page);
    void showState();

    Page _selected = Page::Home;
    ItemSelected _onItemSelected;
    SideMenuState _state;
    QVBoxLayout *_list = nullptr;
    QHash<QString, Entry> _entries; // by objectName
    QStringList _order;
};

} // namespace velmora
