// velmora-tool: the database upgrade, and small helpers for scripts/run and
// scripts/screenshots.
//
//   velmora-tool upgrade-database [--user NAME]
//                                     brings the configured database to this build's schema
//                                     version (with NAME: that account, its password from stdin)
//   velmora-tool schema-version       prints the schema version this build was made for
//   velmora-tool hash-password        reads a password from stdin, prints its hash
//   velmora-tool version              prints the version this build reports
//   velmora-tool platform             prints the platform name of app_versions
//   velmora-tool screenshots [DIR]    saves PNGs of the real screens (default build/screenshots)
//   velmora-tool tx-plan-picture JPG [SVG]
//                                     draws the treatment-plan chart (assets/images/tx_plan.jpg)
//   velmora-tool sign-update [--downgrade] KEY.pem VERSION FILE [PLATFORM]
//                                     writes FILE.sig, the update's statement signed with the
//                                     Ed25519 private key KEY.pem (PLATFORM: this build's own);
//                                     with --downgrade it may replace newer versions
//
// The screenshots run against a demo database of their own (vtest_screens),
// made from db/schema.sql by root over the local server's socket and dropped at
// the end; the program's own database is never read or written. The local
// server's env file is $VELMORA_SCREENSHOTS_ENV (scripts/screenshots sets it),
// else <repo>/.localdb/env; the schema $VELMORA_SCREENSHOTS_SCHEMA, else
// <repo>/db/schema.sql, <repo> being two folders above the tool.
#include "app.h"
#include "infra/mysql_service.h"
#include "infra/password.h"
#include "infra/schema.h"
#include "infra/settings.h"
#include "infra/update_statement.h"
#include "pages/all_patients.h"
#include "pages/reports/expenses.h"
#include "pages/reports/financials/financials.h"
#include "pages/reports/financials/financials_state.h"
#include "pages/reports/patients_today/patients_today.h"
#include "pages/reports/sales_today/sales_today.h"
#include "utils/line_chart.h"
#include "pages/main_screen.h"
#include "pages/view_record/image_paint/image_paint.h"
#include "pages/view_record/image_paint/image_paint_state.h"
#include "pages/view_record/dental_forms/dental_chart.h"
#include "pages/view_record/dental_forms/medical_history.h"
#include "pages/view_record/dental_forms/medical_history_pdf.h"
#include "pages/view_record/record_dialogs.h"
#include "pages/view_record/record_form_screen.h"
#include "pages/view_record/signed_form/signed_form_page.h"
#include "pages/view_record/view_record.h"
#include "platform/platform.h"
#include "tx_plan_picture.h"
#include "upgrade_database.h"
#include "utils/drawing/image_painter.h"
#include "utils/drawing/paint_canvas.h"
#include "utils/navigator.h"
#include "utils/shared_pref/preferences.h"
#include "utils/ui/fonts.h"
#include "utils/ui/signature_pad.h"
#include "utils/ui/spinner.h"
#include "utils/update_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QGuiApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QLineEdit>
#include <QProcess>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include <mysql.h>

using namespace velmora;

namespace {

int usage() {
    std::fputs(
        "usage: velmora-tool {upgrade-database [--user NAME] | schema-version | hash-password | version | platform |\n"
        "                    screenshots [DIR] | tx-plan-picture JPG [SVG] | sign-update [--downgrade] KEY.pem VERSION FILE\n"
        "                    [PLATFORM]}\n",
        stderr);
    return 2;
}

// The statement of FILE for VERSION on PLATFORM, signed with the key in
// KEY.pem, as FILE.sig beside it (the address the program asks for).
int signUpdate(const QString &keyFile, const QString &version, const QString &file, const QString &platformName,
               bool downgrade) {
    QFile key(keyFile);
    if (!key.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s cannot be read: %s\n", qPrintable(keyFile), qPrintable(key.errorString()));
        return 1;
    }
    QFile input(file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!input.open(QIODevice::ReadOnly) || !hash.addData(&input)) {
        std::fprintf(stderr, "%s cannot be read: %s\n", qPrintable(file), qPrintable(input.errorString()));
        return 1;
    }
    QString error;
    const QByteArray statement =
        update::signStatement({platformName, version, hash.result(), downgrade}, key.readAll(), &error);
    if (statement.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QSaveFile out(file + QStringLiteral(".sig"));
    if (!out.open(QIODevice::WriteOnly) || out.write(statement) != statement.size() || !out.commit()) {
        std::fprintf(stderr, "%s.sig cannot be written: %s\n", qPrintable(file), qPrintable(out.errorString()));
        return 1;
    }
    std::fputs(statement.constData(), stdout);
    return 0;
}

struct Outcome {
    bool done = false;
    std::optional<QString> value;
    std::exception_ptr failure;
    QEventLoop *loop = nullptr;
};

QCoro::Task<void> runInto(QCoro::Task<QString> task, Outcome &out) {
    try {
        out.value = co_await std::move(task);
    } catch (...) {
        out.failure = std::current_exception();
    }
    out.done = true;
    if (out.loop)
        out.loop->quit();
}

// A contract of patient 2 signed in the old wording (before 6 January 2026).
QCoro::Task<QString> insertOldContract(QByteArray signature) {
    co_await velmora::MySQLService::instance().execute(
        QStringLiteral(
            "INSERT INTO orthoContract (PatientID, pxSignature, signDate, totalPackage, downpayment, monthly,"
            " treatmentTime) VALUES (2, :sig, '2025-11-20', '55000', '10000', '1500', '24 months');"),
        {{QStringLiteral("sig"), signature}});
    co_return QString();
}

// Runs `task` to its end on a local event loop.
QString runToEnd(QCoro::Task<QString> task) {
    Outcome out;
    QEventLoop loop;
    auto runner = runInto(std::move(task), out);
    if (!out.done) {
        out.loop = &loop;
        loop.exec();
    }
    if (out.failure)
        std::rethrow_exception(out.failure);
    return *out.value;
}

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int hashPassword(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::string in((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (!in.empty() && in.back() == '\n')
        in.pop_back();
    if (!in.empty() && in.back() == '\r')
        in.pop_back();
    if (in.empty()) {
        std::fputs("velmora-tool: empty password\n", stderr);
        return 1;
    }
    try {
        const QString hash = runToEnd(password::hash(QString::fromStdString(in)));
        if (!password::isHash(hash)) {
            std::fputs("velmora-tool: the password module gave no hash\n", stderr);
            return 1;
        }
        std::printf("%s\n", hash.toUtf8().constData());
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velmora-tool: hashing failed: %s\n", e.what());
    } catch (...) {
        std::fputs("velmora-tool: hashing failed\n", stderr);
    }
    return 1;
}

bool save(const QPixmap &picture, const QDir &dir, const QString &name) {
    const QString path = dir.filePath(name);
    if (!picture.save(path, "PNG")) {
        std::fprintf(stderr, "velmora-tool: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The window as it looks with `dialog` open over it: dimmed, the dialog centred.
QPixmap withDialog(QWidget &root, QWidget *dialog) {
    dialog->adjustSize();
    QPixmap picture = root.grab();
    QPainter p(&picture);
    p.fillRect(QRect(QPoint(0, 0), root.size()), QColor(0, 0, 0, 138)); // the barrier behind a dialog
    const QPixmap d = dialog->grab();
    const QSize size = d.deviceIndependentSize().toSize();
    p.drawPixmap(QPoint((root.width() - size.width()) / 2, (root.height() - size.height()) / 2), d);
    return picture;
}

void storeAccount(const QString &username, const QString &name, const QString &role, const QString &department,
                  const QStringList &dental, const QStringList &optical) {
    Preferences &store = Preferences::store();
    store.clear();
    if (role != QLatin1String("Admin")) {
        store.setList(QStringLiteral("dentalPermissions"), dental);
        store.setList(QStringLiteral("opticalPermissions"), optical);
    }
    store.setText(QStringLiteral("role"), role);
    store.setText(QStringLiteral("department"), department);
    store.setText(QStringLiteral("name"), name);
    store.setText(QStringLiteral("username"), username);
}

// --- the demo database ---------------------------------------------------------

const QString kDemoDatabase = QStringLiteral("vtest_screens");

// A root connection to the local server over its socket, for making, filling
// and dropping the demo database. Statements may come several to a text.
class RootConnection {
public:
    RootConnection(const QHash<QString, QString> &env, const QString &database) {
        mysql_library_init(0, nullptr, nullptr);
        _m = mysql_init(nullptr);
        if (!_m) {
            _error = QStringLiteral("out of memory");
            return;
        }
        const QByteArray defaults = env.value(QStringLiteral("VELMORA_DB_DEFAULTS")).toLocal8Bit();
        const QByteArray socket = env.value(QStringLiteral("VELMORA_DB_SOCKET")).toLocal8Bit();
        const QByteArray db = database.toUtf8();
        if (!defaults.isEmpty()) {
            mysql_optionsv(_m, MYSQL_READ_DEFAULT_FILE, defaults.constData());
            mysql_optionsv(_m, MYSQL_READ_DEFAULT_GROUP, "client");
        }
        unsigned int protocol = MYSQL_PROTOCOL_SOCKET;
        mysql_optionsv(_m, MYSQL_OPT_PROTOCOL, &protocol);
        mysql_optionsv(_m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(_m, "localhost", "root", nullptr, database.isEmpty() ? nullptr : db.constData(), 0,
                                socket.isEmpty() ? nullptr : socket.constData(), CLIENT_MULTI_STATEMENTS))
            _error = QString::fromUtf8(mysql_error(_m));
    }
    ~RootConnection() {
        if (_m)
            mysql_close(_m);
    }
    RootConnection(const RootConnection &) = delete;
    RootConnection &operator=(const RootConnection &) = delete;

    bool ok() const { return _error.isEmpty(); }
    const QString &error() const { return _error; }

    // Runs every statement of `sql`; the first value of the last result set
    // goes to `value` when given.
    bool run(const QString &sql, std::optional<QString> *value = nullptr) {
        if (!ok())
            return false;
        const QByteArray text = sql.toUtf8();
        if (mysql_real_query(_m, text.constData(), static_cast<unsigned long>(text.size())))
            return fail();
        for (;;) {
            if (MYSQL_RES *res = mysql_store_result(_m)) {
                if (value) {
                    value->reset();
                    if (MYSQL_ROW row = mysql_fetch_row(res); row && mysql_num_fields(res) > 0 && row[0])
                        *value = QString::fromUtf8(row[0], qsizetype(mysql_fetch_lengths(res)[0]));
                }
                mysql_free_result(res);
            } else if (mysql_field_count(_m) != 0) {
                return fail();
            }
            const int next = mysql_next_result(_m);
            if (next > 0)
                return fail();
            if (next < 0)
                return true;
        }
    }

    // `text` as an SQL string literal; NULL when absent.
    QString quote(const std::optional<QString> &text) const {
        if (!text)
            return QStringLiteral("NULL");
        const QByteArray in = text->toUtf8();
        QByteArray out(in.size() * 2 + 1, Qt::Uninitialized);
        const unsigned long n =
            mysql_real_escape_string(_m, out.data(), in.constData(), static_cast<unsigned long>(in.size()));
        out.truncate(qsizetype(n));
        return QLatin1Char('\'') + QString::fromUtf8(out) + QLatin1Char('\'');
    }

private:
    bool fail() {
        _error = QString::fromUtf8(mysql_error(_m));
        return false;
    }
    MYSQL *_m = nullptr;
    QString _error;
};

QString fromEnvOr(const char *variable, const QString &fallback) {
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? fallback : value;
}

QString repoFile(const QString &relative) {
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absoluteFilePath(relative);
}

struct DemoPatient {
    QString name, nickname, sex, birthdate, mobile, email, address, ortho, branch;
};

// A dozen dental patients across the two branches; one name long enough to be cut.
const QList<DemoPatient> kDemoPatients{
    {"Leonardo Tan", "Leo", "Male", "1958-07-19", "0917 555 0112", "leo.tan@example.com", "14 Mabini St., Quezon City",
     "N-O", "Main Branch"},
    {"Katrina Soriano", "Kat", "Female", "2005-10-03", "0918 555 0111", "kat.soriano@example.com",
     "22 Rizal Ave., Caloocan", "O", "North Branch"},
    {"Jose Emmanuel Lacson", "Joel", "Male", "1988-02-16", "0919 555 0110", "joel.lacson@example.com",
     "5 Bonifacio Rd., Valenzuela", "N-O", "North Branch"},
    {"Isabel Navarro", "Isay", "Female", "1995-05-27", "0920 555 0109", "isay.navarro@example.com",
     "88 Kalayaan Ave., Makati", "O", "Main Branch"},
    {"Hernan del Rosario", "Nan", "Male", "1970-12-01", "0921 555 0108", "hernan.dr@example.com", "3 Luna St., Pasig",
     "N-O", "Main Branch"},
    {"Gabriela Ramos", "Gabby", "Female", "2010-08-09", "0922 555 0107", "gabby.ramos@example.com",
     "41 Aguinaldo Hwy., Bacoor", "O", "North Branch"},
    {"Francis Aquino", "Kiko", "Male", "1999-03-14", "0923 555 0106", "kiko.aquino@example.com",
     "9 Quirino Ave., Manila", "O", "Main Branch"},
    {"Erlinda Castro", "Linda", "Female", "1962-06-22", "0924 555 0105", "linda.castro@example.com",
     "17 Roxas Blvd., Paranaque", "N-O", "North Branch"},
    {"Carmela Bautista", "Mela", "Female", "2002-01-18", "0925 555 0104", "mela.bautista@example.com",
     "60 Osmena St., Marikina", "O", "Main Branch"},
    {"Benjamin Ocampo", "Ben", "Male", "1985-09-30", "0926 555 0103", "ben.ocampo@example.com",
     "2 Magsaysay Ave., Malabon", "N-O", "North Branch"},
    {"Maria Concepcion Esperanza Gonzales-Villafuerte", "Connie", "Female", "1979-04-02", "0927 555 0102",
     "connie.gv@example.com", "120 Katipunan Ave., Quezon City", "O", "Main Branch/North Branch"},
    {"Daniel Mercado", "Dan", "Male", "1978-11-05", "0928 555 0101", "dan.mercado@example.com",
     "31 Laurel St., San Juan", "N-O", "Main Branch/North Branch"},
    {"Andrea Villanueva", "Andeng", "Female", "1991-04-12", "0929 555 0100", "andrea.v@example.com",
     "7 Recto Ave., Manila", "O", "Main Branch"},
};
// The patient whose record is shown; the newest row, so the list shows it first too.
const QString kRecordPatient = QStringLiteral("Andrea Villanueva");

struct DemoEntry {
    QString date, encoder, procedure, charged, paid;
    std::optional<QString> branch;
};

// The record's entries; the balance is what they left unpaid.
const QList<DemoEntry> kDemoEntries{
    {"2025-06-10 11:20:00", "Dr. Paolo Reyes", "Extraction, tooth 18", "1200.00", "1200.00", std::nullopt},
    {"2026-11-04 09:15:00", "Dr. Paolo Reyes", "Oral prophylaxis", "1500.00", "1500.00", "Main Branch"},
    {"2026-11-18 14:40:00", "Dr. Paolo Reyes", "Composite restoration, tooth 36 (two surfaces)", "3500.00", "2000.00",
     "Main Branch"},
    {"2026-12-02 00:00:00", "Administrator", "Braces adjustment and replacement of two brackets", "8000.00", "3000.00",
     "North Branch"},
    {"2026-12-09 10:05:00", "Dr. Paolo Reyes", "Periapical X-ray", "450.00", "450.00", "North Branch"},
};

struct DemoUser {
    QString username, name, role;
};
const QList<DemoUser> kDemoUsers{
    {"Admin", "Administrator", "Admin"},        {"rhea", "Rhea Santos", "Receptionist"},
    {"preyes", "Dr. Paolo Reyes", "Doctor"},    {"lcruz", "Liza Cruz", "Supervisor"},
    {"mgarcia", "Marco Garcia", "Branch Head"},
};

// --- stock pages: demo lines ---------------------------------------------------
// Lens and frame stock at the main branch and a few dental supplies.
QString stockDemoRows() {
    return QStringLiteral(
        "INSERT INTO opticalInventoryLens (type, grade, quantity, price, branch) VALUES"
        " ('Single Vision Multicoated', '-1.25 Dsph = -0.50 Dcyl', 12, 450.00, 'Main Branch'),"
        " ('Single Vision Blue', '-2.00 Dsph = -0.75 Dcyl', 6, 650.00, 'Main Branch'),"
        " ('Progressive Blue, Photochromic', '+1.00 Dsph = -0.25 Dcyl Add 2.00', 3, 2850.00, 'Main Branch'),"
        " ('Double Vision Uncoated', '+0.50 Dsph = -0.00 Dcyl Add 1.50', 0, 900.00, 'Main Branch');"
        "INSERT INTO opticalInventoryFrame (brand, framenumber, type, quantity, price, branch) VALUES"
        " ('Rayo', 'AB 104', 'Full rim', 8, 1500.00, 'Main Branch'),"
        " ('Lumo', 'LM-2201', 'Half rim', 4, 2250.00, 'Main Branch'),"
        " ('Vista Kids', 'VK 17', 'Flexible', 11, 980.00, 'Main Branch');"
        "INSERT INTO dentalInventory (Items, Note, Quantity, Capital, SRP) VALUES"
        " ('Nitrile gloves (M)', 'box of 100', 24, 280.00, 350.00),"
        " ('Composite resin A2', '4 g syringe', 9, 950.00, 1250.00),"
        " ('Dental floss', 'mint, 50 m', 60, 45.00, 75.00),"
        " ('Prophy paste', 'medium grit', 15, 120.50, 180.00);");
}
// --- end of the stock pages' demo lines ------------------------------------------
// --- demo figures of the report pages (sales, patients of the day, expenses) ---

// This month's payments at the Main Branch in both departments, a few
// expenses, and entries of today, so the summary, its chart and the day lists
// show figures.
QStringList reportDemoRows(const RootConnection &db) {
    auto q = [&db](const QString &text) { return db.quote(text); };
    QStringList sql;
    sql << QStringLiteral("INSERT INTO opticalPatientInfo (name, sex, birthdate, branch) VALUES"
                          " ('Lourdes Tan', 'Female', '1988-08-21', 'Main Branch'),"
                          " ('Ramon Dizon', 'Male', '1969-02-14', 'Main Branch/North Branch');");
    const QDate today = QDate::currentDate();
    const QStringList dental{"Benjamin Ocampo", "Daniel Mercado", "Carmela Bautista"};
    const QStringList optical{"Lourdes Tan", "Ramon Dizon"};
    auto dentalId = [&](int i) {
        return QStringLiteral("(SELECT PatientID FROM patientinfo WHERE name = %1)").arg(q(dental.at(i % 3)));
    };
    auto opticalId = [&](int i) {
        return QStringLiteral("(SELECT PatientID FROM opticalPatientInfo WHERE name = %1)").arg(q(optical.at(i % 2)));
    };
    for (int day = 1; day <= today.day(); ++day) {
        const QString when = q(QDate(today.year(), today.month(), day).toString("yyyy-MM-dd") + " 10:30:00");
        const int d = 800 + (day * 737) % 2400;
        const int o = (day % 3 == 0) ? 0 : 400 + (day * 389) % 1500;
        sql << QStringLiteral("INSERT INTO TreatmentRecord (treatmentdate, dentist, proce, amountcharged, amountpaid,"
                              " PatientID, subtotaltobal, branch) VALUES (%1, 'Dr. Paolo Reyes', 'Oral prophylaxis',"
                              " %2, %2, %3, 0, 'Main Branch');")
                   .arg(when)
                   .arg(d)
                   .arg(dentalId(day));
        if (o > 0)
            sql << QStringLiteral(
                       "INSERT INTO opticalTreatmentRecord (treatmentdate, optometrist, proce, amountcharged,"
                       " amountpaid, PatientID, subtotaltobal, branch) VALUES (%1, 'Dr. Ina Lim',"
                       " 'Eye examination', %2, %2, %3, 0, 'Main Branch');")
                       .arg(when)
                       .arg(o)
                       .arg(opticalId(day));
        if (day % 4 == 1)
            sql << QStringLiteral("INSERT INTO expenses (expenseDate, purpose, amount, addedBy, branch) VALUES"
                                  " (%1, %2, %3, 'Administrator', 'Main Branch');")
                       .arg(q(QDate(today.year(), today.month(), day).toString("yyyy-MM-dd")),
                            q(day == 1 ? QStringLiteral("Rent") : QStringLiteral("Dental supplies")))
                       .arg(day == 1 ? 3500 : 600 + day * 35);
    }
    // Today: a second patient at the Main Branch and the day's small expenses.
    sql << QStringLiteral("INSERT INTO TreatmentRecord (treatmentdate, dentist, proce, amountcharged, amountpaid,"
                          " PatientID, subtotaltobal, branch) VALUES (NOW(), 'Dr. Paolo Reyes', 'Consultation', 500,"
                          " 500, %1, 0, 'Main Branch');")
               .arg(dentalId(today.day() + 1));
    sql << QStringLiteral("INSERT INTO expenses (expenseDate, purpose, amount, addedBy, branch) VALUES"
                          " (CURDATE(), 'Water and coffee', 180.50, 'Rhea Santos', 'Main Branch'),"
                          " (CURDATE(), 'Courier', 95, 'Administrator', 'Main Branch');");
    return sql;
}

// The demo rows: branches, accounts and their permissions, the patients, one
// patient's entries and balance, and this build's version (so that the sign-in
// page offers no update).
QString demoRows(const RootConnection &db, const QString &passwordHash) {
    auto q = [&db](const QString &text) { return db.quote(text); };
    QStringList sql;
    sql << QStringLiteral("INSERT INTO branches (branch) VALUES ('Main Branch'), ('North Branch');");
    for (const DemoUser &u : kDemoUsers)
        sql << QStringLiteral("INSERT INTO users (username, name, role, password) VALUES (%1, %2, %3, %4);")
                   .arg(q(u.username), q(u.name), q(u.role), q(passwordHash));
    sql << QStringLiteral("INSERT INTO permissions (department, branch, username) VALUES"
                          " ('Optical', 'Main Branch', 'rhea'), ('Dental', 'Main Branch', 'preyes'),"
                          " ('Dental', 'North Branch', 'preyes'), ('Dental', 'North Branch', 'lcruz'),"
                          " ('Optical', 'North Branch', 'mgarcia');");
    for (const DemoPatient &p : kDemoPatients) {
        const bool record = p.name == kRecordPatient;
        const qint64 days = QDate::fromString(p.birthdate, Qt::ISODate).daysTo(QDate::currentDate());
        const QString age = QString::number(days / 365);
        sql << QStringLiteral("INSERT INTO patientinfo (name, nickname, sex, birthdate, age, nationality, homeaddress,"
                              " mobilenumber, telephonenumber, emailaddress, chiefcomplaint, remarks, package, ortho,"
                              " branch)"
                              " VALUES (%1, %2, %3, %4, %5, 'Filipino', %6, %7, NULL, %8, %9, %10, %11, %12, %13);")
                   .arg(q(p.name), q(p.nickname), q(p.sex), q(p.birthdate), age, q(p.address), q(p.mobile), q(p.email),
                        q(record ? QStringLiteral("Crooked upper front teeth") : QStringLiteral("None")))
                   .arg(q(record ? QStringLiteral("Sensitive to cold on the lower left") : QStringLiteral("None")),
                        q(record ? QStringLiteral("Ortho package, 24 months") : QStringLiteral("None")), q(p.ortho),
                        q(p.branch));
    }
    const QString id = QStringLiteral("(SELECT PatientID FROM patientinfo WHERE name = %1)").arg(q(kRecordPatient));
    double balance = 0;
    for (const DemoEntry &e : kDemoEntries) {
        const double subtotal = e.charged.toDouble() - e.paid.toDouble();
        balance += subtotal;
        sql << QStringLiteral("INSERT INTO TreatmentRecord (treatmentdate, dentist, proce, amountcharged, amountpaid,"
                              " PatientID, subtotaltobal, branch) VALUES (%1, %2, %3, %4, %5, %6, %7, %8);")
                   .arg(q(e.date), q(e.encoder), q(e.procedure), e.charged, e.paid, id,
                        QString::number(subtotal, 'f', 2), db.quote(e.branch));
    }
    sql << QStringLiteral("INSERT INTO PatientBalances (PatientID, balance) VALUES (%1, %2);")
               .arg(id, QString::number(balance, 'f', 2));
    sql << reportDemoRows(db);
    const auto &info = platform::Registry::packageInfo();
    sql << QStringLiteral("INSERT INTO app_versions (platform, version, download_url) VALUES (%1, %2, %3);")
               .arg(q(info.platformName()), q(info.version()),
                    q(QStringLiteral("https://updates.example.invalid/velmora/velmora-update.tar.gz")));
    sql << stockDemoRows();
    return sql.join(QLatin1Char('\n'));
}

// The demo database for the screenshots: made when constructed, dropped when destroyed.
class DemoDatabase {
public:
    DemoDatabase() {
        const QString envFile = fromEnvOr("VELMORA_SCREENSHOTS_ENV", repoFile(QStringLiteral(".localdb/env")));
        _env = Settings::readAssignments(envFile);
        if (_env.isEmpty()) {
            _error = QStringLiteral("cannot read the local database's env file %1").arg(envFile);
            return;
        }
        const QString schemaFile = fromEnvOr("VELMORA_SCREENSHOTS_SCHEMA", repoFile(QStringLiteral("db/schema.sql")));
        QFile schema(schemaFile);
        if (!schema.open(QIODevice::ReadOnly)) {
            _error = QStringLiteral("cannot read %1").arg(schemaFile);
            return;
        }
        {
            RootConnection root(_env, QString());
            if (!root.run(QStringLiteral("DROP DATABASE IF EXISTS `%1`; CREATE DATABASE `%1` CHARACTER SET utf8mb4"
                                         " COLLATE utf8mb4_general_ci;")
                              .arg(kDemoDatabase))) {
                _error = QStringLiteral("cannot create %1: %2").arg(kDemoDatabase, root.error());
                return;
            }
            _made = true;
        }
        QString hash;
        try {
            // Nobody signs in to the demo accounts: a hash of a throwaway text.
            hash = runToEnd(password::hash(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        } catch (const std::exception &e) {
            _error = QStringLiteral("hashing failed: %1").arg(QString::fromUtf8(e.what()));
            return;
        }
        RootConnection db(_env, kDemoDatabase);
        if (!db.run(QString::fromUtf8(schema.readAll()))) {
            _error = QStringLiteral("cannot load %1: %2").arg(schemaFile, db.error());
            return;
        }
        if (!db.run(demoRows(db, hash))) {
            _error = QStringLiteral("cannot write the demo rows: %1").arg(db.error());
            return;
        }
        std::optional<QString> id;
        if (!db.run(QStringLiteral("SELECT PatientID FROM patientinfo WHERE name = %1;").arg(db.quote(kRecordPatient)),
                    &id) ||
            !id) {
            _error = QStringLiteral("the demo patient is missing: %1").arg(db.error());
            return;
        }
        _recordPatientId = *id;
    }
    ~DemoDatabase() {
        if (!_made)
            return;
        RootConnection root(_env, QString());
        if (!root.run(QStringLiteral("DROP DATABASE IF EXISTS `%1`;").arg(kDemoDatabase)))
            std::fprintf(stderr, "velmora-tool: cannot drop %s: %s\n", qPrintable(kDemoDatabase),
                         qPrintable(root.error()));
    }
    DemoDatabase(const DemoDatabase &) = delete;
    DemoDatabase &operator=(const DemoDatabase &) = delete;

    bool ok() const { return _error.isEmpty(); }
    const QString &error() const { return _error; }
    // The program's account on the demo database.
    DbSettings settings() const {
        DbSettings s = Settings::dbFromAssignments(_env);
        s.database = kDemoDatabase;
        return s;
    }
    const QString &recordPatientId() const { return _recordPatientId; }

private:
    QHash<QString, QString> _env;
    QString _error;
    QString _recordPatientId;
    bool _made = false;
};

// --- waiting and clicking ------------------------------------------------------

// Processes events until no spinner shows in `root` or in a dialog over it and
// `busy` (when given) says the screen is done, for a moment in a row; false when
// that has not happened within `limitMs`.
bool waitForData(QWidget &root, const QString &what, const std::function<bool()> &busy = {}, int limitMs = 15000) {
    QElapsedTimer clock;
    clock.start();
    wait(150); // the screen starts its statements
    int quiet = 0;
    while (clock.elapsed() < limitMs) {
        bool loading = busy && busy();
        QList<QWidget *> tops{&root};
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != &root && w->isVisible())
                tops << w;
        for (QWidget *top : tops)
            for (const Spinner *s : top->findChildren<Spinner *>())
                loading = loading || s->isVisible();
        quiet = loading ? 0 : quiet + 1;
        if (quiet >= 4)
            return true;
        wait(50);
    }
    std::fprintf(stderr, "velmora-tool: %s still loading after %d ms\n", qPrintable(what), limitMs);
    return false;
}

bool click(QWidget &root, const QString &objectName) {
    auto *button = root.findChild<QAbstractButton *>(objectName);
    if (!button || !button->isEnabled()) {
        std::fprintf(stderr, "velmora-tool: no enabled button %s\n", qPrintable(objectName));
        return false;
    }
    button->click();
    return true;
}

QWidget *visibleTopLevel(const QString &objectName) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible())
            return w;
    return nullptr;
}

// A main screen showing page `index`, as the only screen.
MainScreen *showPage(App &root, int index) {
    auto *main = new MainScreen;
    root.navigator()->replaceAll(main);
    main->changePage(pageFromIndex(index).value_or(Page::Home));
    return main;
}

// --- the dental chart and the medical history ------------------------------------

// The chart empty and filled, the questionnaire unsigned, signed as a
// receptionist and as an administrator, and the first page of its document.
bool dentalFormsScreenshots(App &root, const QDir &dir, int pxID, const QString &pxName) {
    bool ok = true;
    auto *chart = new DentalChart(pxName, pxID);
    root.navigator()->push(chart);
    ok = waitForData(root, QStringLiteral("the dental chart"), [chart] { return chart->state()->isLoading; }) && ok;
    ok = save(root.grab(), dir, QStringLiteral("15_dental_chart_empty.png")) && ok;
    const QList<QPair<QString, QString>> marks{
        {"upperPermTeeth_18u", "X"}, {"upperPermTeeth_16u", "C"}, {"upperPermTeeth_16l", "F"},
        {"upperPermTeeth_21u", "✓"}, {"lowerPermTeeth_36u", "A"}, {"lowerPermTeeth_36l", "C"},
        {"lowerPermTeeth_48u", "X"}, {"upperTempTeeth_55u", "é"}, {"lowerTempTeeth_75l", "M"},
    };
    for (const auto &[cell, value] : marks) {
        const QString group = cell.section(QLatin1Char('_'), 0, 0);
        for (const ToothGroupInfo &info : toothGroups())
            if (info.key == group && chart->editCell(info.id, cell.section(QLatin1Char('_'), 1)))
                chart->editor()->setText(value);
    }
    chart->setFocus(); // no cursor in the picture
    chart->state()->save();
    ok = waitForData(root, QStringLiteral("the chart's save"), [chart] { return chart->state()->isLoading; }) && ok;
    ok = save(root.grab(), dir, QStringLiteral("16_dental_chart_filled.png")) && ok;
    root.navigator()->pop();

    using Answer = medical_history::Answer;
    const MedicalHistoryState::Patient receptionist{pxID, pxName, QStringLiteral("Female"),
                                                    QStringLiteral("andrea.v@example.com"), false};
    auto *history = new MedicalHistory(receptionist);
    root.navigator()->push(history);
    ok = waitForData(root, QStringLiteral("the medical history"), [history] { return history->state()->isLoading; }) &&
         ok;
    ok = save(root.grab(), dir, QStringLiteral("17_medical_history_unsigned.png")) && ok;
    MedicalHistoryState *s = history->state();
    s->setTextValue(QStringLiteral("physBranch"), QStringLiteral("Paolo Reyes / Main Branch"));
    for (const char *c :
         {"goodHealth", "medTreatment", "tobacco", "drugs", "hospitalized", "pregnant", "nursing", "pills"})
        s->setAnswer(QLatin1String(c), Answer::No);
    s->setAnswer(QStringLiteral("goodHealth"), Answer::Yes);
    s->setAnswer(QStringLiteral("illness"), Answer::Yes);
    s->setTextValue(QStringLiteral("illnessText"), QStringLiteral("Appendectomy, 2012"));
    s->setAnswer(QStringLiteral("medication"), Answer::Yes);
    s->setTextValue(QStringLiteral("medicationText"), QStringLiteral("Salbutamol inhaler"));
    s->setAnswer(QStringLiteral("alrgPenAnt"), Answer::Yes);
    s->setAnswer(QStringLiteral("alrgOthers"), Answer::Yes);
    s->setTextValue(QStringLiteral("alrgOthersText"), QStringLiteral("Shellfish"));
    s->setTextValue(QStringLiteral("bleedingTime"), QStringLiteral("2 min"));
    s->setTextValue(QStringLiteral("bloodType"), QStringLiteral("O+"));
    s->setTextValue(QStringLiteral("bloodPressure"), QStringLiteral("120/80"));
    s->setAnswer(QStringLiteral("asthma"), Answer::Yes);
    s->setAnswer(QStringLiteral("allergies"), Answer::Yes);
    history->signaturePad()->addStroke(
        {{20, 70}, {45, 25}, {70, 75}, {95, 30}, {120, 72}, {150, 40}, {185, 60}, {225, 35}});
    s->save();
    ok = waitForData(root, QStringLiteral("the history's save"), [s] { return s->isLoading || !s->isSigned; }) && ok;
    if (auto *scroll = history->findChild<QScrollArea *>(QStringLiteral("historyScroll")))
        scroll->verticalScrollBar()->setValue(0);
    wait(4500); // the message bar of the save goes
    ok = save(root.grab(), dir, QStringLiteral("18_medical_history_signed_receptionist.png")) && ok;
    root.navigator()->pop();

    MedicalHistoryState::Patient admin = receptionist;
    admin.isAdmin = true;
    history = new MedicalHistory(admin);
    root.navigator()->push(history);
    ok = waitForData(root, QStringLiteral("the medical history"), [history] { return history->state()->isLoading; }) &&
         ok;
    if (auto *scroll = history->findChild<QScrollArea *>(QStringLiteral("historyScroll"))) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        wait(200);
    }
    ok = save(root.grab(), dir, QStringLiteral("19_medical_history_signed_admin.png")) && ok;

    // The document's first page, drawn by poppler.
    try {
        QTemporaryDir tmp;
        const QString pdfPath = tmp.filePath(QStringLiteral("history.pdf"));
        QFile file(pdfPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(medical_history::buildDocument(*history->state())) < 0)
            throw std::runtime_error("the document could not be written");
        file.close();
        const QString prefix = tmp.filePath(QStringLiteral("page"));
        QProcess render;
        render.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                      QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                      QStringLiteral("-singlefile"), pdfPath, prefix});
        if (!render.waitForFinished(30000) || render.exitCode() != 0)
            throw std::runtime_error("pdftoppm failed");
        QPixmap page(prefix + QStringLiteral(".png"));
        if (page.isNull())
            throw std::runtime_error("pdftoppm made no picture");
        ok = save(page, dir, QStringLiteral("20_medical_history_pdf_page1.png")) && ok;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velmora-tool: the medical history's document: %s\n", e.what());
        ok = false;
    }
    root.navigator()->pop();
    return ok;
}

// --- stock pages ------------------------------------------------------------------
// A page of the main screen with its add dialog open, saved as `name` and
// `name` + "_add"; a branch page first shows "Main Branch".
bool stockPage(App &root, const QDir &dir, int index, const QString &name, const QString &addDialog,
               const std::function<void(QWidget *)> &fillDialog = {}) {
    MainScreen *main = showPage(root, index);
    bool ok = waitForData(root, name);
    if (auto *picker = main->currentPage()->findChild<QComboBox *>(QStringLiteral("branchPicker"))) {
        const int at = picker->findText(QStringLiteral("Main Branch"));
        picker->setCurrentIndex(at);
        emit picker->activated(at);
        ok = waitForData(root, name) && ok;
    }
    ok = save(root.grab(), dir, name + QStringLiteral(".png")) && ok;
    if (!click(root, QStringLiteral("addStockButton")))
        return false;
    wait(300);
    QWidget *w = visibleTopLevel(addDialog);
    if (!w) {
        std::fprintf(stderr, "velmora-tool: the dialog %s did not open\n", qPrintable(addDialog));
        return false;
    }
    if (fillDialog)
        fillDialog(w);
    wait(200);
    ok = save(withDialog(root, w), dir, name + QStringLiteral("_add.png")) && ok;
    w->close();
    wait(200);
    return ok;
}

// --- screenshots of the report pages ---------------------------------------------

bool reportScreenshots(App &root, const QDir &dir) {
    bool ok = true;
    MainScreen *main = showPage(root, 10);
    auto *fin = qobject_cast<Financials *>(main->currentPage());
    if (!fin)
        return false;
    ok = waitForData(root, QStringLiteral("the summary's branches")) && ok;
    if (auto *box = fin->findChild<QComboBox *>(QStringLiteral("branchDropDown")))
        box->setCurrentText(QStringLiteral("Main Branch"));
    ok = waitForData(root, QStringLiteral("the summary"), [fin] { return fin->state()->loadingData; }) && ok;
    ok = save(root.grab(), dir, QStringLiteral("15_financials_admin.png")) && ok;
    if (VLLineChart *chart = fin->chart()) {
        const int day = std::max(1, QDate::currentDate().day() - 1);
        const QPointF at = chart->toScreen(QPointF(day, 0));
        QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &move);
        wait(200);
        ok = save(root.grab(), dir, QStringLiteral("16_financials_tooltip.png")) && ok;
        QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, chart->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &press);
        QCoreApplication::sendEvent(chart, &release);
        ok = waitForData(root, QStringLiteral("the patients from sales")) && ok;
        ok = save(root.grab(), dir, QStringLiteral("17_patients_from_sales.png")) && ok;
        root.navigator()->pop();
    } else {
        ok = false;
    }

    main = showPage(root, 8);
    ok = waitForData(root, QStringLiteral("the day's sales")) && ok;
    ok = save(root.grab(), dir, QStringLiteral("18_sales_today_admin.png")) && ok;
    if (auto *sales = qobject_cast<SalesToday *>(main->currentPage())) {
        emit sales->rowClicked(0); // the Main Branch
        ok = waitForData(root, QStringLiteral("the branch's sales")) && ok;
        ok = save(root.grab(), dir, QStringLiteral("19_sales_today_branch.png")) && ok;
        root.navigator()->pop();
    }

    main = showPage(root, 2);
    ok = waitForData(root, QStringLiteral("the branches of today")) && ok;
    ok = save(root.grab(), dir, QStringLiteral("20_patients_today.png")) && ok;
    if (auto *today = qobject_cast<PatientsToday *>(main->currentPage())) {
        emit today->rowClicked(0);
        ok = waitForData(root, QStringLiteral("the patients of today")) && ok;
        ok = save(root.grab(), dir, QStringLiteral("21_patients_today_branch.png")) && ok;
        root.navigator()->pop();
    }

    main = showPage(root, 9);
    auto *book = qobject_cast<Expenses *>(main->currentPage());
    if (!book)
        return false;
    ok = waitForData(root, QStringLiteral("the expense book's branches")) && ok;
    if (auto *box = book->findChild<QComboBox *>(QStringLiteral("branchDropDown")))
        box->setCurrentText(QStringLiteral("Main Branch"));
    ok = waitForData(root, QStringLiteral("the expense book")) && ok;
    ok = save(root.grab(), dir, QStringLiteral("22_expenses_admin.png")) && ok;
    book->showAlertDialogAddExpenses();
    wait(300);
    if (QWidget *w = visibleTopLevel(QStringLiteral("addExpensesDialog"))) {
        ok = save(withDialog(root, w), dir, QStringLiteral("23_expenses_add.png")) && ok;
        w->close();
    } else {
        ok = false;
    }
    wait(200);
    return ok;
}

bool stockScreenshots(App &root, const QDir &dir) {
    bool ok = true;
    storeAccount(QStringLiteral("Admin"), QStringLiteral("Administrator"), QStringLiteral("Admin"),
                 QStringLiteral("Dental"), {}, {});
    ok = stockPage(root, dir, 4, QStringLiteral("15_dental_supplies"), QStringLiteral("addItemDialog")) && ok;
    storeAccount(QStringLiteral("Admin"), QStringLiteral("Administrator"), QStringLiteral("Admin"),
                 QStringLiteral("Optical"), {}, {});
    ok = stockPage(root, dir, 5, QStringLiteral("16_frames"), QStringLiteral("addFrameDialog")) && ok;
    ok = stockPage(root, dir, 6, QStringLiteral("17_lenses"), QStringLiteral("addLensDialog"),
                   [](QWidget *dialog) {
                       // A progressive lens shows the addition picker too.
                       const QList<QPair<QString, QString>> picks{
                           {QStringLiteral("lensType"), QStringLiteral("Progressive")},
                           {QStringLiteral("coating"), QStringLiteral("Blue")},
                           {QStringLiteral("sphere"), QStringLiteral("+1.25")},
                           {QStringLiteral("cylinder"), QStringLiteral("-0.50")},
                           {QStringLiteral("addition"), QStringLiteral("2.25")}};
                       for (const auto &[objectName, text] : picks)
                           if (auto *box = dialog->findChild<QComboBox *>(objectName))
                               box->setCurrentText(text);
                   }) &&
         ok;
    return ok;
}
// --- end of the stock pages ------------------------------------------------------

int screenshots(int argc, char **argv, const QString &outdir) {
    // The pictures use a store of their own; the user's is never touched.
    QTemporaryDir prefs;
    if (!prefs.isValid())
        return 1;
    qputenv("VELMORA_PREFERENCES_FILE", prefs.filePath(QStringLiteral("preferences.json")).toUtf8());

    QApplication app(argc, argv);
    fonts::load();
    QDir dir;
    if (!dir.mkpath(outdir)) {
        std::fprintf(stderr, "velmora-tool: cannot create %s\n", qPrintable(outdir));
        return 1;
    }
    dir.setPath(outdir);

    // Every statement of the screens goes to the demo database.
    DemoDatabase demo;
    if (!demo.ok()) {
        std::fprintf(stderr, "velmora-tool: no demo database: %s\n", qPrintable(demo.error()));
        return 1;
    }
    MySQLService::instance().setSettings(demo.settings());

    bool ok = true;
    {
        App root;
        root.setWindowTitle(QString());
        root.resize(825, 750);
        root.show();
        wait(1500); // the sign-in page reads the version, then shows its form
        ok = save(root.grab(), dir, QStringLiteral("01_sign_in.png")) && ok;

        {
            auto *dialog =
                new UpdateDialog(QStringLiteral("https://updates.example.invalid/velmora/velmora-update.tar.gz"),
                                 QStringLiteral("9.9.9"), &root);
            dialog->show();
            wait(500);
            ok = save(withDialog(root, dialog), dir, QStringLiteral("02_update_dialog.png")) && ok;
            delete dialog; // it refuses to be closed
        }

        storeAccount(QStringLiteral("Admin"), QStringLiteral("Administrator"), QStringLiteral("Admin"),
                     QStringLiteral("Dental"), {}, {});
        root.navigator()->replaceAll(new MainScreen);
        wait(500);
        ok = save(root.grab(), dir, QStringLiteral("03_main_admin.png")) && ok;
        if (auto *logout = root.findChild<QPushButton *>(QStringLiteral("menu_logout"))) {
            logout->click();
            wait(300);
            if (QWidget *w = visibleTopLevel(QStringLiteral("logoutDialog"))) {
                ok = save(withDialog(root, w), dir, QStringLiteral("05_logout_dialog.png")) && ok;
                w->close();
            }
            wait(100);
        }

        storeAccount(QStringLiteral("rhea"), QStringLiteral("Rhea Santos"), QStringLiteral("Receptionist"),
                     QStringLiteral("Optical"), {}, {QStringLiteral("Main Branch")});
        root.navigator()->replaceAll(new MainScreen);
        wait(500);
        ok = save(root.grab(), dir, QStringLiteral("04_main_receptionist.png")) && ok;
        if (auto *group = root.findChild<QPushButton *>(QStringLiteral("menu_inventory"))) {
            group->click(); // the optical inventory group, open
            wait(300);
            ok = save(root.grab(), dir, QStringLiteral("06_main_receptionist_inventory.png")) && ok;
        }

        // The screens with rows, as an Admin of the dental department.
        storeAccount(QStringLiteral("Admin"), QStringLiteral("Administrator"), QStringLiteral("Admin"),
                     QStringLiteral("Dental"), {}, {});

        MainScreen *main = showPage(root, 1);
        ok = waitForData(root, QStringLiteral("the patient list"),
                         [main] {
                             // The next page is asked for only when the loader row scrolls into view.
                             auto *list = qobject_cast<AllPatients *>(main->currentPage());
                             return !list || list->state()->isLoading() || list->state()->isFetching();
                         }) &&
             ok;
        ok = save(root.grab(), dir, QStringLiteral("07_patients_admin.png")) && ok;

        // The record of one patient over the list, as a click on its row opens it.
        Preferences::store().setText(QStringLiteral("pxID"), demo.recordPatientId());
        auto *record = new ViewRecord;
        root.navigator()->push(record);
        ok = waitForData(root, QStringLiteral("the patient record"),
                         [record] { return record->state()->isLoading || record->state()->allBranches.isEmpty(); }) &&
             ok;
        ok = save(root.grab(), dir, QStringLiteral("08_record_admin.png")) && ok;

        if (click(root, QStringLiteral("actionButton"))) {
            wait(300);
            ok = save(root.grab(), dir, QStringLiteral("09_record_actions_admin.png")) && ok;
            if (click(root, QStringLiteral("action_addRecord"))) {
                wait(300);
                if (QWidget *w = visibleTopLevel(QStringLiteral("addRecordDialog"))) {
                    ok = save(withDialog(root, w), dir, QStringLiteral("10_record_add_record.png")) && ok;
                    w->close();
                } else {
                    std::fputs("velmora-tool: the Add Record dialog did not open\n", stderr);
                    ok = false;
                }
                wait(200);
            } else {
                ok = false;
            }
        } else {
            ok = false;
        }
        if (click(root, QStringLiteral("actionButton")) && click(root, QStringLiteral("action_contractsAndForms"))) {
            wait(600); // the action button folds, then the dialog opens
            if (QWidget *w = visibleTopLevel(QStringLiteral("formsDialog"))) {
                ok = save(withDialog(root, w), dir, QStringLiteral("11_record_contracts_forms.png")) && ok;
                w->close();
            } else {
                std::fputs("velmora-tool: the Contracts and Forms dialog did not open\n", stderr);
                ok = false;
            }
            wait(200);
        } else {
            ok = false;
        }

        // --- the treatment-plan pad over the record, with a plan drawn on the chart ---
        {
            auto *pad = new ImagePaint(QStringLiteral("Maria Clara Santos"), 1);
            root.navigator()->push(pad);
            PaintController *paint = pad->state()->paintController;
            QElapsedTimer clock;
            clock.start();
            while (!paint->hasImage() && clock.elapsed() < 10000)
                wait(50);
            wait(200);
            if (paint->hasImage()) {
                const double scale = pad->painter()->canvas()->fitScale();
                auto stroke = [&](PaintMode mode, const QColor &color, const QList<QPointF> &points,
                                  bool fill = false) {
                    paint->setMode(mode);
                    paint->setColor(color);
                    paint->setFill(fill);
                    paint->beginStroke(points.first(), scale);
                    for (qsizetype i = 1; i < points.size(); ++i)
                        paint->extendStroke(points[i]);
                    paint->endStroke();
                };
                stroke(PaintMode::Circle, QColor(0xFFF44336), {{430, 325}, {478, 325}});
                stroke(PaintMode::Circle, QColor(0xFFF44336), {{1167, 327}, {1215, 327}});
                stroke(PaintMode::Arrow, QColor(0xFF4CAF50), {{1040, 425}, {1125, 365}});
                stroke(PaintMode::Rectangle, QColor(0xFF2196F3), {{712, 132}, {888, 218}});
                stroke(PaintMode::Circle, QColor(0xFFF44336), {{1234, 733}, {1278, 733}});
                stroke(PaintMode::DashLine, QColor(0xFF795548), {{545, 1012}, {722, 1066}});
                stroke(PaintMode::FreeStyle, QColor(0xFFFF9800),
                       {{300, 880}, {330, 850}, {365, 865}, {395, 840}, {430, 858}});
                paint->setColor(QColor(0xFF000000));
                paint->addText({900, 432}, QStringLiteral("RCT + crown"), scale);
                paint->addText({1300, 690}, QStringLiteral("Extract"), scale);
                paint->addText({730, 236}, QStringLiteral("Veneers"), scale);
                paint->setMode(PaintMode::FreeStyle);
                paint->setColor(QColor(0xFFF44336));
                wait(200);
                ok = save(root.grab(), dir, QStringLiteral("15_tx_plan_pad.png")) && ok;
            } else {
                std::fputs("velmora-tool: the treatment-plan picture did not load\n", stderr);
                ok = false;
            }
            root.navigator()->pop();
            wait(100);
        }
        // --- signed forms: each one unsigned, then signed and saved (and its PDF) ---
        {
            struct Shot {
                RecordForm form;
                QString name;
                int pxID;
            };
            // Every form, numbered in the registry's order. A form that applies only
            // to some patients is shot for patient 2, whose contract has the old
            // wording (stored below); so is that contract, signed beforehand.
            QList<Shot> forms;
            for (const FormRow &row : recordForms()) {
                forms << Shot{row.form, row.name, row.describe().applies ? 2 : 1};
                if (row.form == QLatin1String("OrthodonticContract"))
                    forms << Shot{row.form, row.name + QStringLiteral("_old"), 2};
            }
            const QHash<QString, QString> demoFields{
                {QStringLiteral("dentistName"), QStringLiteral("Maria Reyes")},
                {QStringLiteral("recommTreatment"), QStringLiteral("Root canal treatment of tooth 36")},
                {QStringLiteral("treatmentPurpose"), QStringLiteral("To keep the tooth and end the infection")},
                {QStringLiteral("treatmentBenefits"), QStringLiteral("Relief of pain; the tooth stays in place")},
                {QStringLiteral("treatmentRefuseRisks"), QStringLiteral("Spread of the infection, loss of the tooth")},
                {QStringLiteral("fee"), QStringLiteral("8500")},
                {QStringLiteral("packageCost"), QStringLiteral("24000.5")},
                {QStringLiteral("toothNumber"), QStringLiteral("11, 12, 21, 22")},
                {QStringLiteral("totalPackage"), QStringLiteral("65000")},
                {QStringLiteral("downpayment"), QStringLiteral("15000")},
                {QStringLiteral("monthly"), QStringLiteral("1500")},
                {QStringLiteral("treatmentTime"), QStringLiteral("24 months")}};
            {
                SignaturePad pad(nullptr, QSize(250, 100));
                QList<QPointF> stroke;
                for (int x = 0; x <= 200; x += 4)
                    stroke << QPointF(25 + x, 50 + 20 * std::cos(x / 15.0));
                pad.addStroke(stroke);
                try {
                    runToEnd(insertOldContract(pad.toPng()));
                } catch (const std::exception &e) {
                    std::fprintf(stderr, "velmora-tool: the old contract: %s\n", e.what());
                    ok = false;
                }
            }
            // --- end of the forms' set-up ---
            int n = 21;
            for (const Shot &shot : forms) {
                SignedFormPage *page = makeRecordForm(
                    shot.form, FormPatient{kRecordPatient, QStringLiteral("demo@example.com"), shot.pxID, 34});
                if (!page) {
                    std::fprintf(stderr, "velmora-tool: no form %s\n", qPrintable(shot.name));
                    ok = false;
                    continue;
                }
                root.navigator()->push(page);
                // Scrolled to the end, where the signature row is.
                auto toEnd = [page] {
                    if (auto *area = page->findChild<QScrollArea *>(QStringLiteral("formBody")))
                        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                    wait(100);
                };
                ok = waitForData(root, shot.name, [page] { return page->formState().isLoading; }) && ok;
                if (page->formState().isSigned) { // stored beforehand: signed only
                    ok = save(root.grab(), dir, QStringLiteral("%1_form_%2_top.png").arg(n++).arg(shot.name)) && ok;
                } else {
                    // The staff's entries, typed into the form's fields.
                    for (const auto &field : page->formState().form().fields) {
                        const QString name = QStringLiteral("field_") + field.column;
                        if (auto *line = page->findChild<QLineEdit *>(name))
                            line->setText(demoFields.value(field.column));
                        else if (auto *box = page->findChild<QPlainTextEdit *>(name))
                            box->setPlainText(demoFields.value(field.column));
                    }
                    ok = save(root.grab(), dir, QStringLiteral("%1_form_%2_top.png").arg(n++).arg(shot.name)) && ok;
                }
                toEnd();
                ok = save(root.grab(), dir, QStringLiteral("%1_form_%2_unsigned.png").arg(n++).arg(shot.name)) && ok;
                for (SignaturePad *pad : {page->patientPad(), page->dentistPad()}) {
                    if (!pad)
                        continue;
                    QList<QPointF> stroke;
                    for (int x = 0; x <= 200; x += 4)
                        stroke << QPointF(25 + x, 55 + 25 * std::sin(x / 18.0) * (pad == page->dentistPad() ? -1 : 1));
                    pad->addStroke(stroke);
                }
                if (!page->formState().isSigned)
                    page->pressSave();
                ok = waitForData(root, shot.name, [page] { return page->formState().isLoading; }) && ok;
                wait(300);
                toEnd();
                ok = save(root.grab(), dir, QStringLiteral("%1_form_%2_signed.png").arg(n++).arg(shot.name)) && ok;
                try {
                    QFile pdf(dir.filePath(QStringLiteral("form_%1.pdf").arg(shot.name)));
                    if (!pdf.open(QIODevice::WriteOnly) || pdf.write(page->formState().buildPdf()) < 0)
                        ok = false;
                } catch (const std::exception &e) {
                    std::fprintf(stderr, "velmora-tool: the PDF of %s: %s\n", qPrintable(shot.name), e.what());
                    ok = false;
                }
                root.navigator()->pop();
                wait(100);
            }
        }
        // --- end of the signed forms ---

        showPage(root, 3);
        ok = waitForData(root, QStringLiteral("the new-patient form")) && ok;
        ok = save(root.grab(), dir, QStringLiteral("12_new_patient_admin.png")) && ok;

        showPage(root, 7);
        ok = waitForData(root, QStringLiteral("the branches")) && ok;
        ok = save(root.grab(), dir, QStringLiteral("13_branches_admin.png")) && ok;

        showPage(root, 11);
        ok = waitForData(root, QStringLiteral("the users")) && ok;
        ok = save(root.grab(), dir, QStringLiteral("14_users_admin.png")) && ok;

        ok = dentalFormsScreenshots(root, dir, demo.recordPatientId().toInt(), kRecordPatient) && ok;
        // --- stock pages: each with its demo lines and its add dialog ---
        ok = stockScreenshots(root, dir) && ok;
        // --- end of the stock pages ---
        // --- the report pages, as an Admin of the dental department ---
        ok = reportScreenshots(root, dir) && ok;

        Preferences::store().clear();
    }
    // The service lets go of the demo database before it is dropped.
    MySQLService::instance().setSettings(demo.settings());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    if (command == "upgrade-database")
        return upgradeDatabase(argc, argv);
    if (command == "schema-version" && argc == 2) {
        std::printf("%d\n", schema::builtVersion());
        return 0;
    }
    if (command == "hash-password" && argc == 2)
        return hashPassword(argc, argv);
    if ((command == "version" || command == "platform") && argc == 2) {
        QCoreApplication app(argc, argv);
        const auto &info = platform::Registry::packageInfo();
        std::printf("%s\n", qPrintable(command == "version" ? info.version() : info.platformName()));
        return 0;
    }
    if (command == "tx-plan-picture" && (argc == 3 || argc == 4)) {
        QGuiApplication app(argc, argv);
        fonts::load();
        return writeTxPlanPicture(QString::fromLocal8Bit(argv[2]),
                                  argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    }
    if (command == "sign-update") {
        const bool downgrade = argc > 2 && std::strcmp(argv[2], "--downgrade") == 0;
        const int first = downgrade ? 3 : 2; // KEY.pem
        if (argc != first + 3 && argc != first + 4)
            return usage();
        QCoreApplication app(argc, argv);
        const QString platformName = argc == first + 4 ? QString::fromLocal8Bit(argv[first + 3])
                                                       : platform::Registry::packageInfo().platformName();
        return signUpdate(QString::fromLocal8Bit(argv[first]), QString::fromLocal8Bit(argv[first + 1]),
                          QString::fromLocal8Bit(argv[first + 2]), platformName, downgrade);
    }
    if (command == "screenshots" && argc <= 3) {
        const QString outdir = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("build/screenshots");
        return screenshots(argc, argv, outdir);
    }
    return usage();
}
