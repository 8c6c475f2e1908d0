/*
 * Keeps the view's font and the units chosen at the last upload in QSettings under fixed keys,
 * reading them back at the next run. The font is stored as the text QFont::toString gives and
 * rebuilt with fromString, so an empty or unreadable value yields no font. The units are two
 * separate strings, saved and loaded together.
 */
#include "app/shell/ViewSettings.h"

#include <QSettings>

namespace pelmar41 {
namespace {
constexpr auto kFontKey = "View/Font";
constexpr auto kShowUnitKey = "Upload/ShowUnit";
constexpr auto kTempUnitKey = "Upload/TempUnit";
} // namespace

std::optional<QFont> LoadViewFont() {
    const QString text = QSettings().value(QLatin1String(kFontKey)).toString();
    QFont font;
    if (text.isEmpty() || !font.fromString(text)) {
        return std::nullopt;
    }
    return font;
}

void SaveViewFont(const QFont& font) {
    QSettings().setValue(QLatin1String(kFontKey), font.toString());
}

UploadUnits LoadUploadUnits() {
    // A key never saved reads as an empty QString, so both units are empty before the first
    // upload.
    const QSettings settings;
    return {settings.value(QLatin1String(kShowUnitKey)).toString(),
            settings.value(QLatin1String(kTempUnitKey)).toString()};
}

void SaveUploadUnits(const UploadUnits& units) {
    QSettings settings;
    settings.setValue(QLatin1String(kShowUnitKey), units.showUnit);
    settings.setValue(QLatin1String(kTempUnitKey), units.tempUnit);
}

} // namespace pelmar41
