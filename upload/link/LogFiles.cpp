#include "upload/link/LogFiles.h"

#include "upload/link/UploadGlobals.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmar41 {
namespace {

std::mutex g_folderLock;
std::filesystem::path g_dataFolder; // set by SetDataFolder

QString ToQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

std::string CannotWrite(const std::filesystem::path& path, const std::string& reason) {
    return "Cannot write " + path.string() + ": " + reason +
           "\nThe log is kept; save it elsewhere with Ctrl+S.";
}

FileResult WriteAtomically(const std::filesystem::path& file, std::string_view bytes) {
    FileResult result{false, file, {}};
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        result.message = CannotWrite(file, error.message());
        return result;
    }
    QSaveFile out(ToQString(file));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !out.commit()) {
        result.message = CannotWrite(file, out.errorString().toStdString());
        return result;
    }
    result.ok = true;
    result.message = "Log saved to " + file.string();
    return result;
}

std::string Timestamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Writes a new file that no other file may replace: the bytes go to a temporary file that is then
// linked under the final name, which fails when the name is taken.
int CreateExclusively(const std::filesystem::path& target, std::string_view bytes) {
    std::string temp = (target.parent_path() / ".archive-XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            break;
        }
        written += static_cast<std::size_t>(w);
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::chmod(temp.c_str(), S_IRUSR | S_IRGRP | S_IROTH) != 0) {
        error = errno;
    }
    if (error == 0 && ::link(temp.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    ::unlink(temp.c_str());
    return error;
}

} // namespace

std::filesystem::path DataFolder() {
    {
        const std::lock_guard guard(g_folderLock);
        if (!g_dataFolder.empty()) {
            return g_dataFolder;
        }
    }
    if (const char* env = std::getenv("PELMAR41_DATA_DIR"); env != nullptr && *env != '\0') {
        return env;
    }
    if (QCoreApplication::instance() != nullptr) {
        const QString appDir = QCoreApplication::applicationDirPath();
        if (QFileInfo(appDir).isWritable()) {
            return appDir.toStdString();
        }
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
}

void SetDataFolder(const std::filesystem::path& folder) {
    const std::lock_guard guard(g_folderLock);
    g_dataFolder = folder;
}

std::string SafeFileStem(std::string_view serialNo) {
    std::string stem;
    for (const char c : serialNo) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                             (c >= '0' && c <= '9') || c == '_' || c == '-';
        stem += allowed ? c : '_';
    }
    return stem.empty() ? "unknown" : stem;
}

std::size_t CountEventLines(std::string_view text) {
    std::size_t count = !text.empty() && text.front() == 'Z' ? 1 : 0;
    for (std::size_t at = text.find("\nZ"); at != std::string_view::npos;
         at = text.find("\nZ", at + 2)) {
        ++count;
    }
    return count;
}

FileResult SaveTxtFile(const std::filesystem::path& folder) {
    const LogSnapshot log = LogSnapshot::Take();
    if (log.text.empty()) {
        return {false, {}, "Nothing to save: no log has been uploaded yet."};
    }
    FileResult result = WriteAtomically(folder / (SafeFileStem(log.serialNo) + ".txt"), log.text);
    result.records = CountEventLines(log.text);
    return result;
}

FileResult SaveLogTextAs(const std::filesystem::path& file) {
    const LogSnapshot log = LogSnapshot::Take();
    FileResult result = WriteAtomically(file, log.text);
    result.records = CountEventLines(log.text);
    return result;
}

FileResult WriteArchive(const std::filesystem::path& folder, std::string_view serialNo,
                        std::string_view text, std::chrono::system_clock::time_point when) {
    const std::string stem = SafeFileStem(serialNo);
    const std::filesystem::path dir = folder / stem;
    FileResult result{false, dir, {}};
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        result.message = "Cannot write the archive in " + dir.string() + ": " + error.message();
        return result;
    }
    const std::string base = stem + "-" + Timestamp(when);
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const std::string suffix = attempt == 1 ? "" : "-" + std::to_string(attempt);
        result.path = dir / (base + suffix + ".ch");
        const int failure = CreateExclusively(result.path, text);
        if (failure == 0) {
            result.ok = true;
            result.message = "Archive written to " + result.path.string();
            return result;
        }
        if (failure != EEXIST) {
            result.message =
                "Cannot write the archive " + result.path.string() + ": " + std::strerror(failure);
            return result;
        }
    }
    result.message = "Cannot write the archive in " + dir.string() + ": too many archives";
    return result;
}

OpenedLog OpenLogFile(const std::filesystem::path& file) {
    OpenedLog opened;
    QFile in(ToQString(file));
    if (!in.open(QIODevice::ReadOnly)) {
        opened.message = "Cannot open " + file.string() + ": " + in.errorString().toStdString();
        return opened;
    }
    const QByteArray bytes = in.readAll();
    opened.text.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    opened.contents = ReadLogText(opened.text);
    opened.ok = true;
    return opened;
}

} // namespace pelmar41
