/*
 * Registers the display face from the application's resources on first use and builds italic fonts
 * from its family, or from a generic serif when no family was obtained.
 */
#include "Views/TalmoraType.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace talmora::TalmoraType {

namespace {

// The family the registered face goes by, or empty when it could not be registered.
QString registeredFamily()
{
    // The static initializer runs once, so a failure is remembered too and not retried.
    static const QString family = [] {
        for (const QString &path : {u":/TalmoraCore/InstrumentSerif-Italic.ttf"_s,
                                    u":/TalmoraCore/Fonts/InstrumentSerif-Italic.ttf"_s}) {
            if (!QFile::exists(path))
                continue;
            // The first path that exists decides the outcome. A failed registration gives id -1,
            // for which the family list is empty.
            const int id = QFontDatabase::addApplicationFont(path);
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            return families.isEmpty() ? QString() : families.first();
        }
        return QString();
    }();
    return family;
}

} // namespace

bool registerFonts()
{
    return !registeredFamily().isEmpty();
}

QFont font(double fixedSize)
{
    QFont font;
    const QString family = registeredFamily();
    if (family.isEmpty()) {
        font.setFamilies({u"serif"_s});
        font.setStyleHint(QFont::Serif);
    } else {
        font.setFamilies({family});
    }
    font.setItalic(true);
    // Pixel sizes are whole numbers: 17.28 becomes 17.
    font.setPixelSize(qRound(fixedSize));
    return font;
}

} // namespace talmora::TalmoraType
