/*
 * Keeps the view's font in QSettings under one key, in QFont's string form, and reads it back.
 */
#include "app/ViewSettings.h"

#include <QSettings>

namespace pelmar41 {
namespace {
constexpr auto kFontKey = "View/Font";
} // namespace

std::optional<QFont> LoadViewFont() {
    const QString text = QSettings().value(QLatin1String(kFontKey)).toString();
    QFont font;
    // A missing or unparseable entry yields no font, so the caller keeps its current one.
    if (text.isEmpty() || !font.fromString(text)) {
        return std::nullopt;
    }
    return font;
}

void SaveViewFont(const QFont& font) {
    QSettings().setValue(QLatin1String(kFontKey), font.toString());
}

} // namespace pelmar41
