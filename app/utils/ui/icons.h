#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's one set of small pictures, drawn at run time.
namespace velmora::icons {

// Each figure is drawn on a square grid of its own kind:
// - line figures on 48 units with a round 4-unit pen (the sign-in form, the
//   list pages and the dialogs);
// - filled figures on 24 units (the record's buttons and the title bars);
// - menu figures on 24 units, filled, with a 2.2-unit stroke where they have lines;
// - field figures on 20 units with a 1.8-unit pen (the registration form).
enum class Figure {
    // line
    Person,
    Lock,
    Eye,
    EyeOff,
    House,
    Calendar,
    ChevronDown,
    Magnifier,
    Plus,
    Minus,
    Bin,
    AddPermission,
    EditPermissions,
    BoldPlus,
    Hash,
    Letters,
    Peso,
    // filled
    Back,
    Info,
    Delete,
    Add,
    Close,
    Table,
    Bust,
    Document,
    File,
    Mail,
    // menu
    Home,
    Group,
    PersonAdd,
    Inventory,
    Arrow,
    Village,
    Money,
    Wallet,
    Chart,
    Account,
    Switch,
    Power,
    // field
    FieldPerson,
    Mobile,
    Phone,
    Envelope,
};

// The line figures' ink unless told.
inline QColor defaultInk() { return QColor(0x42, 0x42, 0x42); }

// The grid `figure` is drawn on (48, 24 or 20 units).
int grid(Figure figure);

// `figure` in `ink` on a clear square of `size` logical pixels (0: its grid)
// at `dpr` device pixels per pixel. `pen` is the width of its lines in grid
// units (0: its kind's own).
QPixmap pixmap(Figure figure, const QColor &ink, int size = 0, qreal dpr = 1.0, qreal pen = 0);

// The icon of `figure`: line figures at their grid size; filled figures at
// `size` (24 unless told), twice as dense, sharp on high-density displays.
QIcon icon(Figure figure, const QColor &ink = defaultInk(), int size = 0);

// A picture of the compiled-in assets (":/images/..."), drawn at `size`.
QIcon picture(const QString &resource, int size = 24);

} // namespace velmora::icons
