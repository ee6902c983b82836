#pragma once

#include "engine/infra/connectivity.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

namespace velmora {

// What signing in does, apart from pixels: the gates (connectivity, the
// database's schema version, version, credentials, permissions), the
// preference keys and the outcome.
class LoginPageState : public QObject {
    Q_OBJECT
public:
    using Resolver = connectivity::Resolver;
    // Tests put their own resolver in; an empty one restores host lookup.
    static void setResolver(Resolver resolver);
    // How long a lookup may take before it counts as no connection.
    static constexpr int kResolveLimitMs = 15000;

    enum class Outcome {
        None,
        NoInternet,
        UnknownDevice,
        UpdateRequired,
        WrongSchema,
        InvalidCredentials,
        Failed,
        SignedIn
    };
    Q_ENUM(Outcome)

    explicit LoginPageState(QObject *parent = nullptr);

    const QString &username() const { return _username; }
    const QString &password() const { return _password; }
    void setUsername(const QString &text) { _username = text; }
    void setPassword(const QString &text) { _password = text; }
    bool passwordHidden() const { return _passwordHidden; }
    void togglePasswordHidden();
    bool busy() const { return _busy; }
    const QString &appVersion() const { return _appVersion; }
    Outcome lastOutcome() const { return _outcome; }

    // Reads this build's version; clears busy, which shows the form.
    void getAppVersion();
    // The "Sign In" action: does nothing while busy, else runs the gates to
    // their end. Never throws; every outcome arrives through the signals.
    QCoro::Task<void> internetLogin();

signals:
    void changed();
    void message(const QString &text); // for the message bar
    void invalidCredentials();         // the "Try Again" dialog
    void updateRequired(const QString &downloadUrl, const QString &version);
    // The database's schema is older or newer than this build's: what an
    // administrator must do about it.
    void schemaRefused(const QString &text);
    void signedIn(); // the preference keys are written

private:
    QCoro::Task<void> login(QString username, QString password);
    QCoro::Task<bool> credentialsMatch(QString username, QString password, QString *name, QString *role);
    void stop(Outcome outcome, bool emptyFields);
    void refuseSchema(const QString &refusal);

    QString _username;
    QString _password;
    bool _passwordHidden = true;
    bool _busy = true;
    QString _appVersion;
    Outcome _outcome = Outcome::None;
};

} // namespace velmora
