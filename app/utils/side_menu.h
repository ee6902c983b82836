#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora {

// What the side menu may offer a user, as names of its entries in menu order.
// Entries that open a page are "menu_<page index>"; the optical inventory group
// is "menu_inventory", the department switch "menu_switch". "Logout" is always
// there and not part of the list.
struct SideMenuRules {
    // Administrators, and users with a branch in either department.
    static bool hasAccess(const QString &role, const QStringList &dental, const QStringList &optical);
    // Administrators, and users with branches in both departments.
    static bool canSwitch(const QString &role, const QStringList &dental, const QStringList &optical);
    static QStringList visibleEntries(const QString &role, const QString &department, bool hasAccess,
                                      bool canSwitch, bool inventoryExpanded);
    // The department the switch leads to.
    static QString otherDepartment(const QString &department);
};

// The side menu's own values, read from the preferences store when the menu is
// made. An absent role or department reads as "", an absent list as empty.
struct SideMenuState {
    QString role;
    QString department;
    bool hasAccess = false;
    bool inventoryExpanded = false;

    static SideMenuState fromPreferences();
    // Stored permission lists, read afresh each time the menu is drawn.
    static bool canSwitchNow(const QString &role);
};

class SideMenu : public QWidget {
    Q_OBJECT
public:
    using ItemSelected = std::function<void(int pageIndex)>;

    SideMenu(int selectedIndex, ItemSelected onItemSelected, QWidget *parent = nullptr);

    const SideMenuState &state() const { return _state; }
    int selectedIndex() const { return _selectedIndex; }
    void setSelectedIndex(int index); // the main screen's page, for highlighting

    // Colour and text style of the entry that opens `pageIndex`.
    QColor iconColor(int pageIndex) const;
    QFont textStyle(int pageIndex) const;

    void toggleInventory();
    void switchDepartment();
    void showAlertDialogLogout();

private:
    struct Entry {
        QPushButton *button = nullptr;
        QString icon;
        int page = -1; // -1: not a page entry (group, switch)
        int iconSize = 24;
    };

    QWidget *buildHeader();
    void addEntry(const QString &name, const QString &text, const QString &icon, int page, int indent = 0,
                  int iconSize = 24);
    void rebuild();

    int _selectedIndex = 0;
    ItemSelected _onItemSelected;
    SideMenuState _state;
    QVBoxLayout *_list = nullptr;
    QHash<QString, Entry> _entries; // by objectName
    QStringList _order;
};

} // namespace velmora
