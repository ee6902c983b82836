#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

// Hands a finished document to the desktop's mail program: the file is written
// to a folder of its own that only the user can read and given to `xdg-email --attach FILE
// ADDRESS`, started directly (never through a shell).
namespace velmora::mail {

// The text of the failure when no mail program can take the document.
inline const QString kNoEmailClients = QStringLiteral("No email clients found!");

class MailError : public std::runtime_error {
public:
    explicit MailError(const QString &message) : std::runtime_error(message.toStdString()), _message(message) {}
    const QString &message() const { return _message; }

private:
    QString _message;
};

// What became of a started program.
struct LaunchOutcome {
    bool started = false;        // false: the program could not be started (missing, not executable)
    std::optional<int> exitCode; // absent: still running when the wait ended (it has taken the job)
    bool crashed = false;
    QString error; // the system's text when not started or crashed
};

// Starts `program` with `arguments` and waits a little for its end. Injectable
// for tests; the default runs the program with QProcess.
using Launcher = std::function<QCoro::Task<LaunchOutcome>(QString program, QStringList arguments)>;

void setLauncher(Launcher launcher); // an empty one restores the default
// The folder documents are written to; by default "documents" under the
// user's cache folder. For tests.
void setDocumentFolder(const QString &folder); // empty: the default
// Where documents go when the user has no cache folder: a folder of the
// temporary folder with a random name, mode 0700, made at the first call
// of the run. Empty when it cannot be made.
QString fallbackFolder();

// "<title> - <patient name>.pdf" with every character that is not a letter,
// digit, blank, "-", "_", "." or "," replaced by "_", blanks collapsed, no
// leading dot, and the name cut to a length every file system takes.
QString documentFileName(const QString &title, const QString &patientName);

// Writes `pdf` under documentFileName() into a new folder of its own inside
// the private folder (each created with owner-only access, the file readable
// by its owner alone, so no later send overwrites it) and hands it to the mail
// program addressed to `address`. Gives the file's path. Throws MailError:
// kNoEmailClients when the mail program is missing or reports that no client
// or tool can take the mail; another text for every other failure.
QCoro::Task<QString> sendDocument(QByteArray pdf, QString title, QString patientName, QString address);

} // namespace velmora::mail
