#include "reports/engine/DesktopViewer.h"

#include "reports/engine/XlsxExport.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pelmar41 {
namespace {

// Starts the program on the file, detached, if it is installed.
bool StartDetached(const QString& program, const QStringList& arguments) {
    const QString executable = QStandardPaths::findExecutable(program);
    return !executable.isEmpty() && QProcess::startDetached(executable, arguments);
}

std::mutex g_shownLock;

std::vector<std::string>& ShownFiles() {
    static std::vector<std::string> files;
    return files;
}

void RememberShown(const std::string& path) {
    const std::lock_guard guard(g_shownLock);
    ShownFiles().push_back(path);
}

// "<baseName>-XXXXXX.xlsx", X a letter or digit, as QTemporaryFile makes it.
bool IsShownWorkbookName(std::string_view name, std::string_view baseName) {
    constexpr std::string_view kExtension = ".xlsx";
    constexpr std::size_t kRandom = 6;
    if (name.size() != baseName.size() + 1 + kRandom + kExtension.size() ||
        !name.starts_with(baseName) || name[baseName.size()] != '-' ||
        !name.ends_with(kExtension)) {
        return false;
    }
    const std::string_view random = name.substr(baseName.size() + 1, kRandom);
    return std::all_of(random.begin(), random.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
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
    // The reserved name is not opened again: the workbook replaces it whole (WriteWorkbookFile).
    if (const ExportResult exported = WriteWorkbookFile(workbook, path.toStdString());
        !exported.ok()) {
        QFile::remove(path);
        result.error = exported.error;
        return result;
    }
    result.path = path.toStdString();
    RememberShown(result.path);
    // "-n": LibreOffice opens the file as a template, i.e. as a new untitled document.
    result.shown = StartDetached(QStringLiteral("soffice"), {QStringLiteral("-n"), path}) ||
                   StartDetached(QStringLiteral("libreoffice"), {QStringLiteral("-n"), path}) ||
                   StartDetached(QStringLiteral("xdg-open"), {path});
    if (!result.shown) {
        result.error = "no spreadsheet application was found to show \"" + result.path + "\"";
    }
    return result;
}

void RemoveShownWorkbooks() {
    const std::lock_guard guard(g_shownLock);
    for (const std::string& path : ShownFiles()) {
        ::unlink(path.c_str());
    }
    ShownFiles().clear();
}

int RemoveStaleWorkbooks(const std::string& workFolder, std::span<const std::string_view> baseNames,
                         std::chrono::system_clock::time_point before) {
    const auto limit = std::chrono::system_clock::to_time_t(before);
    std::error_code error;
    int removed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(workFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (std::none_of(baseNames.begin(), baseNames.end(), [&name](std::string_view base) {
                return IsShownWorkbookName(name, base);
            })) {
            continue;
        }
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::getuid() && info.st_mtime < limit &&
            ::unlink(entry.path().c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

} // namespace pelmar41
