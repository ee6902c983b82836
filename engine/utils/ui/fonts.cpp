#include "engine/utils/ui/fonts.h"

#include "engine/logs/log.h"

#include <QDir>
#include <QFontDatabase>

namespace velmora::fonts {

void load() {
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    const QDir dir(QStringLiteral(":/fonts"));
    for (const QString &name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
        if (QFontDatabase::addApplicationFont(dir.filePath(name)) < 0)
            qCWarning(logs::app, "the font %s could not be loaded", qPrintable(name));
    }
    // Greek, Cyrillic or Vietnamese letters that a family lacks are drawn in a
    // face of the interface's own weight, not in whatever heavy face the
    // system would pick.
    const QStringList sans{QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QStringLiteral("Poppins"), sans);
    QFont::insertSubstitutions(QStringLiteral("Montserrat"), sans);
    QFont::insertSubstitutions(QStringLiteral("Lora"), {QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif")});
}

namespace {
QFont make(const QString &family, int pixelSize, QFont::Weight weight) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
} // namespace

QFont poppins(int pixelSize, QFont::Weight weight) { return make(QStringLiteral("Poppins"), pixelSize, weight); }
QFont montserrat(int pixelSize, QFont::Weight weight) { return make(QStringLiteral("Montserrat"), pixelSize, weight); }
QFont lora(int pixelSize, QFont::Weight weight) { return make(QStringLiteral("Lora"), pixelSize, weight); }

} // namespace velmora::fonts
