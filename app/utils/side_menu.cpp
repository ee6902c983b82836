#include "utils/side_menu.h"

#include "pages/login_page.h"
#include "platform/platform.h"
#include "utils/app_colors.h"
#include "utils/navigator.h"
#include "utils/shared_pref/preferences.h"
#include "utils/ui/dark_dialog.h"
#include "utils/ui/fonts.h"
#include "utils/ui/icons.h"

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

const QString kAdmin = QStringLiteral("Admin");
const QString kSupervisor = QStringLiteral("Supervisor");
const QString kBranchHead = QStringLiteral("Branch Head");
const QString kReceptionist = QStringLiteral("Receptionist");
const QString kDental = QStringLiteral("Dental");
const QString kOptical = QStringLiteral("Optical");

QString pageEntry(int page) { return QStringLiteral("menu_%1").arg(page); }

// The menu's pictures, drawn in the entry's colour on a square of `size` pixels.
QPixmap menuIcon(const QString &name, const QColor &color, int size, qreal dpr) {
    using icons::Figure;
    static const QHash<QString, Figure> figures{
        {QStringLiteral("home"), Figure::Home},       {QStringLiteral("group"), Figure::Group},
        {QStringLiteral("person_add"), Figure::PersonAdd}, {QStringLiteral("inventory"), Figure::Inventory},
        {QStringLiteral("arrow"), Figure::Arrow},     {QStringLiteral("village"), Figure::Village},
        {QStringLiteral("money"), Figure::Money},     {QStringLiteral("wallet"), Figure::Wallet},
        {QStringLiteral("chart"), Figure::Chart},     {QStringLiteral("account"), Figure::Account},
        {QStringLiteral("switch"), Figure::Switch},   {QStringLiteral("power"), Figure::Power},
    };
    const auto it = figures.constFind(name);
    if (it == figures.cend()) { // an unknown name: a clear square, as before
        QPixmap pm(QSize(size, size) * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        return pm;
    }
    return icons::pixmap(*it, color, size, dpr);
}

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
            _pressAt = event->globalPosition().toPoint();
            _pressed = true;
        }
        QWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        const QPoint at = event->globalPosition().toPoint();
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

// ---------------------------------------------------------------------------
// Rules

bool SideMenuRules::hasAccess(const QString &role, const QStringList &dental, const QStringList &optical) {
    return role == kAdmin || !dental.isEmpty() || !optical.isEmpty();
}

bool SideMenuRules::canSwitch(const QString &role, const QStringList &dental, const QStringList &optical) {
    return role == kAdmin || (!dental.isEmpty() && !optical.isEmpty());
}

QString SideMenuRules::otherDepartment(const QString &department) {
    return department == kDental ? kOptical : kDental;
}

QStringList SideMenuRules::visibleEntries(const QString &role, const QString &department, bool hasAccess,
                                          bool canSwitch, bool inventoryExpanded) {
    const bool admin = role == kAdmin;
    const bool branchHead = role == kBranchHead;
    QStringList out{pageEntry(0)};
    if (hasAccess)
        out << pageEntry(1) << pageEntry(2) << pageEntry(3);
    if (department == kDental && (admin || role == kSupervisor))
        out << pageEntry(4);
    if (department == kOptical && hasAccess)
        out << QStringLiteral("menu_inventory");
    if (inventoryExpanded && hasAccess)
        out << pageEntry(5) << pageEntry(6);
    if (admin && hasAccess)
        out << pageEntry(7);
    if ((admin || branchHead) && hasAccess)
        out << pageEntry(8);
    if (hasAccess && (admin || role == kReceptionist || role == kSupervisor || branchHead))
        out << pageEntry(9);
    if ((admin || branchHead) && hasAccess)
        out << pageEntry(10);
    if (hasAccess)
        out << pageEntry(11);
    if (canSwitch)
        out << QStringLiteral("menu_switch");
    return out;
}

// ---------------------------------------------------------------------------
// State

SideMenuState SideMenuState::fromPreferences() {
    const Preferences &store = Preferences::store();
    SideMenuState s;
    s.role = store.text(QStringLiteral("role")).value_or(QString());
    s.department = store.text(QStringLiteral("department")).value_or(QString());
    s.hasAccess = SideMenuRules::hasAccess(s.role, store.list(QStringLiteral("dentalPermissions")).value_or(QStringList()),
                                           store.list(QStringLiteral("opticalPermissions")).value_or(QStringList()));
    return s;
}

bool SideMenuState::canSwitchNow(const QString &role) {
    const Preferences &store = Preferences::store();
    return SideMenuRules::canSwitch(role, store.list(QStringLiteral("dentalPermissions")).value_or(QStringList()),
                                    store.list(QStringLiteral("opticalPermissions")).value_or(QStringList()));
}

// ---------------------------------------------------------------------------
// Widget

SideMenu::SideMenu(int selectedIndex, ItemSelected onItemSelected, QWidget *parent)
    : QWidget(parent), _selectedIndex(selectedIndex), _onItemSelected(std::move(onItemSelected)),
      _state(SideMenuState::fromPreferences()) {
    setObjectName(QStringLiteral("sideMenu"));
    setAttribute(Qt::WA_StyledBackground, true);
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
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *listWidget = new QWidget(scroll);
    _list = new QVBoxLayout(listWidget);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(0);
    scroll->setWidget(listWidget);
    column->addWidget(scroll, 1);

    addEntry(pageEntry(0), QStringLiteral("Home"), QStringLiteral("home"), 0);
    addEntry(pageEntry(1), QStringLiteral("All Patients"), QStringLiteral("group"), 1);
    addEntry(pageEntry(2), QStringLiteral("Patients Today"), QStringLiteral("group"), 2);
    addEntry(pageEntry(3), QStringLiteral("New Patient"), QStringLiteral("person_add"), 3);
    addEntry(pageEntry(4), QStringLiteral("Inventory"), QStringLiteral("inventory"), 4);
    addEntry(QStringLiteral("menu_inventory"), QStringLiteral("Inventory"), QStringLiteral("inventory"), -1);
    addEntry(pageEntry(5), QStringLiteral("Frames"), QStringLiteral("arrow"), 5, 15, 20);
    addEntry(pageEntry(6), QStringLiteral("Lenses"), QStringLiteral("arrow"), 6, 15, 20);
    addEntry(pageEntry(7), QStringLiteral("Branches"), QStringLiteral("village"), 7);
    addEntry(pageEntry(8), QStringLiteral("Sales"), QStringLiteral("money"), 8);
    addEntry(pageEntry(9), QStringLiteral("Expenses"), QStringLiteral("wallet"), 9);
    addEntry(pageEntry(10), QStringLiteral("Financials"), QStringLiteral("chart"), 10);
    addEntry(pageEntry(11), QStringLiteral("Users"), QStringLiteral("account"), 11);
    addEntry(QStringLiteral("menu_switch"), QString(), QStringLiteral("switch"), -1);
    _list->addStretch(1);

    // Logout, at the bottom.
    auto *logout = new QPushButton(QStringLiteral("Logout"), this);
    logout->setObjectName(QStringLiteral("menu_logout"));
    logout->setFixedHeight(50);
    logout->setCursor(Qt::PointingHandCursor);
    logout->setFont(fonts::poppins(20));
    logout->setIcon(QIcon(menuIcon(QStringLiteral("power"), AppColors::defaultTextColor(), 25, devicePixelRatioF())));
    logout->setIconSize(QSize(25, 25));
    logout->setStyleSheet(buttonStyle(AppColors::defaultTextColor(), 0));
    connect(logout, &QPushButton::clicked, this, &SideMenu::showAlertDialogLogout);
    column->addWidget(logout);

    connect(_entries[QStringLiteral("menu_inventory")].button, &QPushButton::clicked, this, &SideMenu::toggleInventory);
    connect(_entries[QStringLiteral("menu_switch")].button, &QPushButton::clicked, this, &SideMenu::switchDepartment);

    rebuild();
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
    title->setAttribute(Qt::WA_TransparentForMouseEvents); // the header drags, not the label
    row->addWidget(title);
    return header;
}

void SideMenu::addEntry(const QString &name, const QString &text, const QString &icon, int page, int indent,
                        int iconSize) {
    auto *button = new QPushButton(text, _list->parentWidget());
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setProperty("indent", indent);
    _list->addWidget(button);
    if (page >= 0)
        connect(button, &QPushButton::clicked, this, [this, page] {
            if (_onItemSelected)
                _onItemSelected(page);
        });
    _entries.insert(name, Entry{button, icon, page, iconSize});
    _order << name;
}

QColor SideMenu::iconColor(int pageIndex) const {
    return pageIndex == _selectedIndex ? AppColors::mainColor() : AppColors::defaultTextColor();
}

QFont SideMenu::textStyle(int pageIndex) const {
    Q_UNUSED(pageIndex); // the colour of the text is iconColor's
    return fonts::poppins(15, QFont::Light);
}

void SideMenu::setSelectedIndex(int index) {
    _selectedIndex = index;
    rebuild();
}

void SideMenu::rebuild() {
    const bool canSwitch = SideMenuState::canSwitchNow(_state.role);
    const QStringList visible = SideMenuRules::visibleEntries(_state.role, _state.department, _state.hasAccess,
                                                              canSwitch, _state.inventoryExpanded);
    const qreal dpr = devicePixelRatioF();
    for (const QString &name : _order) {
        Entry &e = _entries[name];
        const QColor color = e.page >= 0 ? iconColor(e.page) : AppColors::defaultTextColor();
        e.button->setFont(e.page >= 0 ? textStyle(e.page) : fonts::poppins(15, QFont::Light));
        e.button->setStyleSheet(buttonStyle(color, e.button->property("indent").toInt()));
        e.button->setIcon(QIcon(menuIcon(e.icon, color, e.iconSize, dpr)));
        if (name == QLatin1String("menu_switch"))
            e.button->setText(SideMenuRules::otherDepartment(_state.department));
        e.button->setVisible(visible.contains(name));
    }
}

void SideMenu::toggleInventory() {
    _state.inventoryExpanded = !_state.inventoryExpanded;
    rebuild();
}

void SideMenu::switchDepartment() {
    const QString next = SideMenuRules::otherDepartment(_state.department);
    Preferences::store().setText(QStringLiteral("department"), next);
    _state.department = next;
    _state.inventoryExpanded = false;
    rebuild();
    if (_onItemSelected)
        _onItemSelected(0);
}

void SideMenu::showAlertDialogLogout() {
    DarkDialog::Options options;
    options.closeOnOutsideClick = true;
    auto *dialog = new DarkDialog(window(), QStringLiteral("LOG OUT"), options);
    dialog->setObjectName(QStringLiteral("logoutDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addText(QStringLiteral("Are you sure you want to log out?"));
    QPushButton *cancel = dialog->addAction(QStringLiteral("Cancel"));
    cancel->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::defaultTextColor().name()));
    QPointer<DarkDialog> guard(dialog);
    QPushButton *logOut = dialog->addAction(QStringLiteral("Log out"), [guard] {
        if (guard)
            guard->accept();
        Preferences::store().clear();
        if (Navigator *nav = Navigator::instance())
            nav->replaceAll(new LoginPage);
    });
    logOut->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mainColor().name()));
    dialog->open();
}

} // namespace velmora
