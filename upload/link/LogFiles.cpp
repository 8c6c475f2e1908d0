/*
 * Places the upload's files: finds the data folder, turns serial numbers into file names, writes
 * the log text over a named file or as a new read-only archive, and reads saved logs back. Every
 * write goes through an OpenFolder opened on the target folder, and first removes temporary files
 * with that write's prefix left by interrupted writes. Both save commands take one snapshot of the
 * open log and use it for writing and for counting event records, so the count reported matches
 * the bytes written.
 */
#include "upload/link/LogFiles.h"

#include "platform/CalendarTime.h"
#include "platform/LogFileBytes.h"
#include "platform/SafeWrite.h"
#include "upload/link/UploadGlobals.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace pelmar41 {
namespace {

// Guards g_dataFolder, which SetDataFolder may change while DataFolder reads it.
std::mutex g_folderLock;
std::filesystem::path g_dataFolder; // set by SetDataFolder

// Temporary files beside the log text file and in an archive folder.
constexpr std::string_view kLogTempPrefix = ".log-";
// Separate prefixes keep one writer's cleanup away from the other's temporary files; both start
// with a dot.
constexpr std::string_view kArchiveTempPrefix = ".archive-";
// A temporary file this old that no writer holds was left by an interrupted write.
constexpr std::chrono::seconds kLeftoverAge{60};

// The user-facing message of every failed log text write.
std::string CannotWrite(const std::filesystem::path& path, const std::string& reason) {
    return "Cannot write " + path.string() + ": " + reason;
}

constexpr const char* kIsALink = "it is a symbolic link (nothing is written through a link)";

// result.path is set before any check, so a failure message still names the file meant; ok is set
// only after Replace reports no error.
FileResult WriteLogText(const OpenFolder& folder, const std::string& name, FilePieces pieces) {
    FileResult result{false, folder.path() / name, {}};
    if (!folder.ok()) {
        result.message = CannotWrite(result.path, SystemError(folder.error()));
        return result;
    }
    // Only temporary files older than kLeftoverAge are removed, so a write still under way beside
    // this one is left alone.
    folder.RemoveLeftovers(kLogTempPrefix, kLeftoverAge);
    if (const std::string error = folder.Replace(name, pieces, kLogTempPrefix); !error.empty()) {
        result.message = CannotWrite(result.path, error);
        return result;
    }
    result.ok = true;
    result.message = "Log saved to " + result.path.string();
    return result;
}

// Local time as yyyyMMdd-HHmmss: fifteen characters, well inside the 32-byte buffer.
std::string Timestamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    const std::tm local = LocalCalendarTime(seconds);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

} // namespace

std::filesystem::path DataFolder() {
    {
        // The lock covers only the stored folder; the fallbacks below read nothing shared with
        // SetDataFolder.
        const std::lock_guard guard(g_folderLock);
        if (!g_dataFolder.empty()) {
            return g_dataFolder;
        }
    }
    if (const char* env = std::getenv("PELMAR41_DATA_DIR"); env != nullptr && *env != '\0') {
        return env;
    }
    // applicationDirPath needs an application object; without one this step is skipped.
    if (QCoreApplication::instance() != nullptr) {
        const QString appDir = QCoreApplication::applicationDirPath();
        if (QFileInfo(appDir).isWritable()) {
            return appDir.toStdString();
        }
    }
    // The last resort, taken when no folder was set, the variable is unset or empty, and the
    // executable's folder is not writable.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
}

void SetDataFolder(const std::filesystem::path& folder) {
    const std::lock_guard guard(g_folderLock);
    g_dataFolder = folder;
}

// Example: "AB 12/3" becomes "AB%2012%2F3"; '%' itself becomes "%25", so an encoded name cannot be
// mistaken for a plain one.
std::string SafeFileStem(std::string_view serialNo) {
    static constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string stem;
    for (const char c : serialNo) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (plain) {
            stem += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            stem += '%';
            // High nibble, then low: byte 0x2F gives "2F".
            stem += kHex[byte >> 4];
            stem += kHex[byte & 0x0F];
        }
    }
    return stem.empty() ? "unknown" : stem;
}

// previous starts as a newline so a 'Z' at the very start counts, and it carries across pieces so
// a line split between two pieces is judged by its real first byte. "Z1\nA\nZ2" gives 2.
std::size_t CountEventLines(FilePieces text) {
    std::size_t count = 0;
    char previous = '\n';
    for (const std::string_view piece : text) {
        for (const char c : piece) {
            count += previous == '\n' && c == 'Z' ? 1 : 0;
            previous = c;
        }
    }
    return count;
}

FileResult SaveTxtFile(const std::filesystem::path& folder) {
    const LogTextSnapshot log = LogTextSnapshot::Take();
    // An empty text writes nothing and returns no path.
    if (log.text.Empty()) {
        return {false, {}, "Nothing to save: no log has been uploaded yet."};
    }
    const std::string name = SafeFileStem(log.serialNo) + ".txt";
    const OpenFolder dataFolder(folder, OpenFolder::Link::Follow);
    // The folder is opened following links, so the file name is checked on its own; a link there
    // is refused before anything is written.
    if (dataFolder.IsLink(name)) {
        // The link may lead out of the data folder; neither it nor what it names is touched.
        const std::filesystem::path file = folder / name;
        return {false, file, CannotWrite(file, kIsALink)};
    }
    FileResult result = WriteLogText(dataFolder, name, log.text.Pieces());
    // Counted from the same snapshot that was written.
    result.records = CountEventLines(log.text.Pieces());
    return result;
}

// Unlike SaveTxtFile, an empty log is written too, as an empty file.
FileResult SaveLogTextAs(const std::filesystem::path& file) {
    const LogTextSnapshot log = LogTextSnapshot::Take();
    // A chosen name that is a link is replaced by the file, never written through.
    FileResult result = WriteLogText(OpenFolder(file.parent_path(), OpenFolder::Link::Follow),
                                     file.filename().string(), log.text.Pieces());
    result.records = CountEventLines(log.text.Pieces());
    return result;
}

FileResult WriteArchive(const std::filesystem::path& folder, std::string_view serialNo,
                        FilePieces text, std::chrono::system_clock::time_point when) {
    const std::string stem = SafeFileStem(serialNo);
    const std::filesystem::path dir = folder / stem;
    FileResult result{false, dir, {}};
    // Refuse makes a <serial> folder that is a symbolic link fail with ELOOP, reported as
    // kIsALink.
    const OpenFolder archives(dir, OpenFolder::Link::Refuse);
    if (!archives.ok()) {
        result.message = "Cannot write the archive in " + dir.string() + ": " +
                         (archives.error() == ELOOP ? kIsALink : SystemError(archives.error()));
        return result;
    }
    archives.RemoveLeftovers(kArchiveTempPrefix, kLeftoverAge);
    const std::string base = stem + "-" + Timestamp(when);
    // Attempt 1 has no suffix, later ones "-2" to "-999": two archives in one second become
    // <base>.ch and <base>-2.ch. Only EEXIST moves to the next name.
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const std::string suffix = attempt == 1 ? "" : "-" + std::to_string(attempt);
        const std::string name = base + suffix + ".ch";
        result.path = dir / name;
        const int failure = archives.CreateReadOnly(name, text, kArchiveTempPrefix);
        if (failure == 0) {
            result.ok = true;
            result.message = "Archive written to " + result.path.string();
            return result;
        }
        if (failure != EEXIST) {
            result.message =
                "Cannot write the archive " + result.path.string() + ": " + SystemError(failure);
            return result;
        }
    }
    result.message = "Cannot write the archive in " + dir.string() + ": too many archives";
    return result;
}

// ok only says the file was read; what ReadLogText rebuilt from the bytes is in contents.
OpenedLog OpenLogFile(const std::filesystem::path& file) {
    OpenedLog opened;
    LogFileBytes read = ReadLogFileBytes(file);
    if (!read.ok()) {
        opened.message = "Cannot open " + file.string() + ": " + read.error;
        return opened;
    }
    opened.text = std::move(read.bytes);
    opened.contents = ReadLogText(opened.text);
    opened.ok = true;
    return opened;
}

} // namespace pelmar41
