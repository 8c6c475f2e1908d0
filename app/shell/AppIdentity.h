// The program's identity for Qt: settings live under the organisation and application names
// the program has always used, so QSettings() finds them; the version is the project's.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace pelmar41 {

inline constexpr const char* kSettingsOrganization = "应用程序向导生成的本地应用程序";
inline constexpr const char* kSettingsApplication = "Tavrin";
inline constexpr const char* kProgramName = "Pelmar41";

inline void SetApplicationIdentity() {
    QCoreApplication::setOrganizationName(QString::fromUtf8(kSettingsOrganization));
    QCoreApplication::setApplicationName(QString::fromUtf8(kSettingsApplication));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELMAR41_VERSION));
}

} // namespace pelmar41
