// What the view keeps between runs, in the program's settings (QSettings with the program's
// organisation and application names).
#pragma once

#include <QFont>
#include <QString>
#include <optional>

namespace pelmar41 {

// The font the user chose for the view, if any and if it can be read back.
std::optional<QFont> LoadViewFont();
void SaveViewFont(const QFont& font);

// The display units chosen at the last upload (empty before the first).
struct UploadUnits {
    QString showUnit;
    QString tempUnit;
};
UploadUnits LoadUploadUnits();
void SaveUploadUnits(const UploadUnits& units);

} // namespace pelmar41
