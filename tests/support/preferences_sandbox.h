#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace velmora::test {

// The program's preferences in a file of a temporary folder for as long as
// this lives: the store is reloaded from there at once. Afterwards the file
// named before comes back (and is reloaded); when none was named, the store
// keeps what it holds in memory rather than reading the user's own file.
class PreferencesSandbox {
public:
    PreferencesSandbox();
    ~PreferencesSandbox();
    PreferencesSandbox(const PreferencesSandbox &) = delete;
    PreferencesSandbox &operator=(const PreferencesSandbox &) = delete;

    QString file() const { return _dir.filePath(QStringLiteral("preferences.json")); }

private:
    QTemporaryDir _dir;
    std::optional<QByteArray> _before;
};

} // namespace velmora::test
