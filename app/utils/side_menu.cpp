/*
 * Builds the left-hand menu: a draggable header, a scrolling column of entry buttons and a Logout
 * button below it. Entries come from SideMenuRules::entries() in that order and are kept by object
 * name in _entries, with their order in _order. showState restyles every entry from the current
 * SideMenuState (role, department, access, open inventory group) and the selected page, and shows
 * only the names SideMenuRules::visibleEntries returns. Page entries report their page through the
 * selection callback; the inventory entry opens or closes its group, and the switch entry stores
 * the next department and reports Home. Logout asks in a dialog, clears the preferences and asks
 * the Navigator for the sign-in page.
 */
#include "app/utils/side_menu.h"

#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"
#include "app/utils/ui/dark_dialog.h"
#include "app/utils/ui/icons.h"
#include "app/utils/ui/key_press.h"
#include "app/utils/ui/message_bar.h"
#include "engine/logs/log.h"
#include "engine/platform/platform.h"
#include "engine/utils/shared_pref/preferences.h"
#include "engine/utils/ui/fonts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The menu's pictures, drawn in the entry's colour on a square of `size` pixels.
QPixmap menuIcon(const QString &name, const QColor &color, int size, qreal dpr) {
    using icons::Figure;
    // Built once, on the first call; names map to the drawings icons::pixmap knows.
    static const QHash<QString, Figure> figures{
        {QStringLiteral("home"), Figure::Home},
        {QStringLiteral("group"), Figure::Group},
        {QStringLiteral("person_add"), Figure::PersonAdd},
        {QStringLiteral("inventory"), Figure::Inventory},
        {QStringLiteral("arrow"), Figure::Arrow},
        {QStringLiteral("village"), Figure::Village},
        {QStringLiteral("money"), Figure::Money},
        {QStringLiteral("wallet"), Figure::Wallet},
        {QStringLiteral("chart"), Figure::Chart},
        {QStringLiteral("account"), Figure::Account},
        {QStringLiteral("switch"), Figure::Switch},
        {QStringLiteral("power"), Figure::Power},
    };
    const auto it = figures.constFind(name);
    if (it == figures.cend()) { // an unknown name: a clear square, as before
        // The pixmap is sized in device pixels, and the ratio keeps its logical size at `size`.
        QPixmap pm(QSize(size, size) * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        return pm;
    }
    return icons::pixmap(*it, color, size, dpr);
}

// The left padding is 16 plus the indent: an entry of the inventory group, indented 15, starts its
// picture 31 pixels in.
QString buttonStyle(const QColor &color, int indent) {
    return QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                          " text-align: left; padding: 12px 16px 12px %2px; }"
                          "QPushButton:hover { background: rgba(255, 255, 255, 18); }")
        .arg(color.name(), QString::number(16 + indent));
}

// The menu's header: the window's drag area; a double click maximises or restores.
// The drag starts once the pointer moves, so a double click still arrives.
class DragHeader : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton) {
            // Only the place is recorded; nothing moves until the pointer has travelled far
            // enough.
            _pressAt = event->globalPosition().toPoint();
            _pressed = true;
        }
        QWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        const QPoint at = event->globalPosition().toPoint();
        // Moves shorter than the platform's drag distance are ignored, so the small jitter of a
        // click or double click starts no drag; clearing _pressed gives one drag per press.
        if (_pressed && (event->buttons() & Qt::LeftButton) &&
            (at - _pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            _pressed = false;
            platform::Registry::windowDecoration().startDrag(window(), at);
        }
        QWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        _pressed = false;
        QWidget::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton) {
            // The second press of a double click set _pressed again, so it is cleared here to keep
            // that press from starting a drag.
            _pressed = false;
            QWidget *w = window();
            if (w->isMaximized())
                w->showNormal();
            else
                w->showMaximized();
        }
        QWidget::mouseDoubleClickEvent(event);
    }

private:
    QPoint _pressAt;
    bool _pressed = false;
};

} // namespace

SideMenu::SideMenu(Page selected, ItemSelected onItemSelected, QWidget *parent)
    : QWidget(parent), _selected(selected), _onItemSelected(std::move(onItemSelected)),
      _state(SideMenuState::fromPreferences()) {
    setObjectName(QStringLiteral("sideMenu"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The object-name selector keeps the background from cascading onto the buttons inside.
    setStyleSheet(QStringLiteral("#sideMenu { background: %1; }").arg(AppColors::sideMenuBG().name()));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addSpacing(15);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sideMenuList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop of its own, where nothing would show the focus; it still
    // scrolls to the entry the keyboard reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The bar is drawn in the menu's own colours: a thin light handle on the
    // dark menu, no arrows.
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                       "QScrollBar:vertical { background: %1; width: 8px; margin: 0; border: none; }"
                       "QScrollBar::handle:vertical { background: #757575; border-radius: 4px; min-height: 32px; }"
                       "QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed {"
                       " background: #9e9e9e; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(AppColors::sideMenuBG().name()));
    auto *listWidget = new QWidget(scroll);
    _list = new QVBoxLayout(listWidget);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(0);
    scroll->setWidget(listWidget);
    column->addWidget(scroll, 1);

    // An entry with a page becomes a page row; of the others, only menu_inventory has fixed text,
    // and every remaining one gets the switch picture with text that showState writes.
    for (const SideMenuEntry &e : SideMenuRules::entries()) {
        if (e.page)
            addPageEntry(pageRow(*e.page));
        else if (e.name == QLatin1String("menu_inventory"))
            addEntry(e.name, QStringLiteral("Inventory"), QStringLiteral("inventory"), std::nullopt);
        else
            addEntry(e.name, QString(), QStringLiteral("switch"), std::nullopt); // its text follows the department
    }
    // The stretch keeps the entries at the top of the scrolling column when they do not fill it.
    _list->addStretch(1);

    // Logout, at the bottom.
    auto *logout = new QPushButton(QStringLiteral("Logout"), this);
    logout->setObjectName(QStringLiteral("menu_logout"));
    logout->setFixedHeight(50);
    logout->setCursor(Qt::PointingHandCursor);
    logout->setFont(fonts::poppins(20));
    // Logout is not in _entries, so showState never restyles it; its colour is set once here.
    logout->setIcon(QIcon(menuIcon(QStringLiteral("power"), AppColors::defaultTextColor(), 25, devicePixelRatioF())));
    logout->setIconSize(QSize(25, 25));
    logout->setStyleSheet(buttonStyle(AppColors::defaultTextColor(), 0));
    connect(logout, &QPushButton::clicked, this, &SideMenu::showAlertDialogLogout);
    pressOnEnter(logout);
    column->addWidget(logout);
    keepBesideMessageBar(this); // a message never covers Logout

    // Relies on menu_inventory and menu_switch having been added in the loop above, since
    // QHash::operator[] would otherwise insert an Entry that has no button.
    connect(_entries[QStringLiteral("menu_inventory")].button, &QPushButton::clicked, this, &SideMenu::toggleInventory);
    connect(_entries[QStringLiteral("menu_switch")].button, &QPushButton::clicked, this, &SideMenu::switchDepartment);

    // Run once here so the first colours, switch text and visibility match the state read from the
    // preferences.
    showState();
}

QWidget *SideMenu::buildHeader() {
    auto *header = new DragHeader(this);
    header->setObjectName(QStringLiteral("sideMenuHeader"));
    header->setFixedHeight(65);
    auto *row = new ::QHBoxLayout(header); // dark_dialog.h names a velmora::QHBoxLayout
    row->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(header);
    title->setObjectName(QStringLiteral("sideMenuTitle"));
    title->setFont(fonts::lora(33));
    title->setTextFormat(Qt::RichText);
    title->setText(QStringLiteral("<span style=\"color:#bdbdbd\">Vel</span><span style=\"color:#ef6c00\">mora</span>"));
    title->setAlignment(Qt::AlignCenter);
    // A press on the label reaches DragHeader instead, which starts the window drag.
    title->setAttribute(Qt::WA_TransparentForMouseEvents); // the header drags, not the label
    row->addWidget(title);
    return header;
}

void SideMenu::addPageEntry(const PageRow &row) {
    // The pages of the optical inventory group stand indented, with a smaller picture.
    const bool inGroup = row.group == MenuGroup::OpticalInventory;
    // Group pages are indented 15 with a 20-pixel picture; every other page has no indent and a
    // 24-pixel one.
    const int indent = inGroup ? 15 : 0;
    const int iconSize = inGroup ? 20 : 24;
    addEntry(SideMenuRules::pageEntry(row.page), row.text, row.icon, row.page);
    // addEntry has just appended this entry's name to _order, so last() finds it.
    Entry &e = _entries[_order.last()];
    e.iconSize = iconSize;
    e.button->setIconSize(QSize(iconSize, iconSize));
    // Kept as a property because showState rebuilds the style sheet, and with it the padding, each
    // time it runs.
    e.button->setProperty("indent", indent);
}

void SideMenu::addEntry(const QString &name, const QString &text, const QString &icon, std::optional<Page> page) {
    // Parented to the list's widget, which the scroll area holds, so the button scrolls with the
    // list.
    auto *button = new QPushButton(text, _list->parentWidget());
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(24, 24));
    button->setProperty("indent", 0);
    pressOnEnter(button);
    _list->addWidget(button);
    // Only page entries report a selection here; the inventory and switch buttons are connected by
    // the constructor instead.
    if (page)
        connect(button, &QPushButton::clicked, this, [this, chosen = *page] {
            if (_onItemSelected)
                _onItemSelected(chosen);
        });
    // 24 is the default picture size; addPageEntry overrides it for pages of the inventory group.
    _entries.insert(name, Entry{button, icon, page, 24});
    _order << name;
}

QColor SideMenu::iconColor(Page page) const {
    // Only the selected page is drawn in the main colour, on both its picture and its text.
    return page == _selected ? AppColors::mainColor() : AppColors::defaultTextColor();
}

QFont SideMenu::textStyle(Page page) const {
    Q_UNUSED(page); // the colour of the text is iconColor's
    // Every entry gets the same light font; being selected changes only the colour.
    return fonts::poppins(15, QFont::Light);
}

void SideMenu::setSelected(Page page) {
    _selected = page;
    showState();
}

void SideMenu::showState() {
    // Whether the role may switch now is worked out again on each call, not stored in the state.
    const bool canSwitch = SideMenuState::canSwitchNow(_state.role);
    const QStringList visible = SideMenuRules::visibleEntries(_state.role, _state.department, _state.hasAccess,
                                                              canSwitch, _state.inventoryExpanded);
    const qreal dpr = devicePixelRatioF();
    for (const QString &name : _order) {
        Entry &e = _entries[name];
        const QColor color = e.page ? iconColor(*e.page) : AppColors::defaultTextColor();
        e.button->setFont(e.page ? textStyle(*e.page) : fonts::poppins(15, QFont::Light));
        e.button->setStyleSheet(buttonStyle(color, e.button->property("indent").toInt()));
        // The picture is drawn again in the new colour at the current device pixel ratio.
        e.button->setIcon(QIcon(menuIcon(e.icon, color, e.iconSize, dpr)));
        if (name == QLatin1String("menu_switch"))
            e.button->setText(departmentText(SideMenuRules::switchTarget(_state.department)));
        // Entries left out of the visible list stay in _entries and are only hidden.
        e.button->setVisible(visible.contains(name));
    }
}

void SideMenu::toggleInventory() {
    _state.inventoryExpanded = !_state.inventoryExpanded;
    showState();
}

void SideMenu::switchDepartment() {
    const Department next = SideMenuRules::switchTarget(_state.department);
    // The new department is stored in the preferences before the state changes, so a menu made
    // later reads it.
    Preferences::store().setText(QStringLiteral("department"), departmentText(next));
    _state.department = next;
    // The inventory group closes on a switch, then the callback is sent Home.
    _state.inventoryExpanded = false;
    showState();
    if (_onItemSelected)
        _onItemSelected(Page::Home);
}

void SideMenu::showAlertDialogLogout() {
    DarkDialog::Options options;
    options.closeOnOutsideClick = true;
    auto *dialog = new DarkDialog(window(), QStringLiteral("LOG OUT"), options);
    dialog->setObjectName(QStringLiteral("logoutDialog"));
    // Deleted once closed, whichever button or outside click closes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addText(QStringLiteral("Are you sure you want to log out?"));
    QPushButton *cancel = dialog->addAction(QStringLiteral("Cancel"));
    cancel->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::defaultTextColor().name()));
    // The QPointer lets the action skip accept() if the dialog has already been deleted when it
    // runs.
    QPointer<DarkDialog> guard(dialog);
    QPushButton *logOut = dialog->addAction(QStringLiteral("Log out"), [guard] {
        if (guard)
            guard->accept();
        // The preferences are cleared even when no navigator or sign-in page exists; that case
        // only logs a warning.
        Preferences::store().clear();
        Navigator *nav = Navigator::instance();
        if (!nav || !nav->showSignInPage())
            qCWarning(logs::app, "logged out, but there is no sign-in page to show");
    });
    logOut->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mainColor().name()));
    // open() shows the dialog window-modal and returns at once; the rest happens in the actions.
    dialog->open();
}

} // namespace velmora
