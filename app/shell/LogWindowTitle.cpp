/*
 * Builds the title from the identity's text and the opened file, then adds the program's name.
 * When both are empty, the title is just "Pelmar41".
 */
#include "app/shell/LogWindowTitle.h"

namespace pelmar41 {

QString LogWindowTitle(const LogIdentity& identity, const QString& openedFile) {
    QString log = QString::fromStdString(identity.Text());
    if (!openedFile.isEmpty()) {
        log += (log.isEmpty() ? QStringLiteral("opened from ") : QStringLiteral(", opened from ")) +
               openedFile;
    }
    return log.isEmpty() ? QStringLiteral("Pelmar41") : log + QStringLiteral(" - Pelmar41");
}

} // namespace pelmar41
