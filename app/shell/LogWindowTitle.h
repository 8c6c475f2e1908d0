// The main window's title: whose log it shows, and whether it was opened from a file.
#pragma once

#include "review/ui/LogIdentity.h"

#include <QString>

namespace pelmar41 {

// "P41A00000012345 (2025-01 to 2026-02) - Pelmar41" for an upload,
// "P41A00000012345 (2025-01 to 2026-02), opened from P41A00000012345.txt - Pelmar41" for a log
// opened from a file, "Pelmar41" without a log.
QString LogWindowTitle(const LogIdentity& identity, const QString& openedFile);

} // namespace pelmar41
