#include "reports/engine/DesktopViewer.h"

#include "reports/engine/XlsxExport.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace pelmar41 {
namespace {

// Starts the program on the file, detached, if it is installed.
bool StartDetached(const QString& program, const QStringList& arguments) {
    const QString executable = QStandardPaths::findExecutable(program);
    return !executable.isEmpty() && QProcess::startDetached(executable, arguments);
}

} // namespace

ShowResult ShowWorkbookOnDesktop(const WorkbookModel& workbook, const std::string& workFolder,
                                 std::string_view baseName) {
    ShowResult result;
    const QDir folder(QString::fromStdString(workFolder));
    QTemporaryFile reserved(folder.filePath(
        QString::fromUtf8(baseName.data(), static_cast<qsizetype>(baseName.size())) +
        QStringLiteral("-XXXXXX.xlsx")));
    reserved.setAutoRemove(false);
    if (!reserved.open()) {
        result.error = "cannot create a file in \"" + workFolder +
                       "\": " + reserved.errorString().toStdString();
        return result;
    }
    const QString path = reserved.fileName();
    reserved.close();
    if (const ExportResult exported = ExportWorkbookToXlsx(workbook, path.toStdString());
        !exported.ok()) {
        QFile::remove(path);
        result.error = exported.error;
        return result;
    }
    result.path = path.toStdString();
    // "-n": LibreOffice opens the file as a template, i.e. as a new untitled document.
    result.shown = StartDetached(QStringLiteral("soffice"), {QStringLiteral("-n"), path}) ||
                   StartDetached(QStringLiteral("libreoffice"), {QStringLiteral("-n"), path}) ||
                   StartDetached(QStringLiteral("xdg-open"), {path});
    if (!result.shown) {
        result.error = "no spreadsheet application was found to show \"" + result.path + "\"";
    }
    return result;
}

} // namespace pelmar41
