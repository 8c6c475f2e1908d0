/*
 * Rebuilds visit-pack entries from the folders of a data folder. For each interlock folder that
 * has a visits folder, every archive under that interlock is read and indexed by the SHA-256 of
 * its text. The SHA-256 that each pack's manifest lists for its .txt file is then looked up in
 * that index. A hit becomes an entry, and anything else is counted as unmatched.
 */
#include "history/catalogue/PacksFoundAgain.h"

#include "history/catalogue/ArchiveFacts.h"
#include "platform/CalendarTime.h"
#include "platform/LogFileBytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <ctime>
#include <map>

namespace pelmar41 {
namespace {

// A manifest lists a pack's few files: far below this.
constexpr std::uintmax_t kLargestManifest = 1024 * 1024;

// The SHA-256 the manifest gives for the pack's copy of the log: the one text file of the pack.
std::string LogSha256(const QJsonDocument& manifest) {
    // The first listed file whose name ends in .txt counts; when there is none, the result is
    // empty.
    for (const QJsonValue& file : manifest.object().value(QStringLiteral("files")).toArray()) {
        const QJsonObject entry = file.toObject();
        if (entry.value(QStringLiteral("name")).toString().endsWith(QStringLiteral(".txt"))) {
            return entry.value(QStringLiteral("sha256")).toString().toStdString();
        }
    }
    return {};
}

std::string UtcText(std::filesystem::file_time_type when) {
    // file_clock is converted to system_clock, then cast to its duration so that to_time_t accepts
    // it.
    const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(when));
    const std::time_t seconds = std::chrono::system_clock::to_time_t(system);
    std::tm utc{};
    static_cast<void>(UtcCalendarTime(seconds, utc));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace

PacksFound FindVisitPacks(const std::filesystem::path& dataFolder) {
    PacksFound found;
    std::error_code error;
    for (const auto& interlock : std::filesystem::directory_iterator(dataFolder, error)) {
        const std::filesystem::path visits = interlock.path() / "visits";
        // Skips links, non-folders and interlocks without a real visits folder; symlink_status
        // makes a linked visits folder fail the test.
        if (interlock.is_symlink(error) || !interlock.is_directory(error) ||
            !std::filesystem::is_directory(std::filesystem::symlink_status(visits, error))) {
            continue;
        }
        // The archives of this interlock by their SHA-256: a pack holds the log of one of them.
        std::map<std::string, std::string> archiveOf;
        const std::string stem = interlock.path().filename().native();
        // FindArchives is scanned again for each interlock and filtered by the folder name plus
        // '/'; when two archives have the same text, emplace keeps the first.
        for (const std::string& archive : FindArchives(dataFolder)) {
            if (archive.starts_with(stem + "/")) {
                if (const ArchiveRead read = ReadArchive(dataFolder, archive); read.text) {
                    archiveOf.emplace(Sha256Hex(*read.text), archive);
                }
            }
        }
        for (const auto& pack : std::filesystem::directory_iterator(visits, error)) {
            const std::string name = pack.path().filename().native();
            if (name.starts_with(".") || pack.is_symlink(error) || !pack.is_directory(error)) {
                continue; // a pack being made, or not a pack
            }
            const std::filesystem::path manifest = pack.path() / "manifest.json";
            const std::uintmax_t size = std::filesystem::file_size(manifest, error);
            // A manifest that cannot be sized, or that is over 1 MiB, is treated as unreadable and
            // never loaded.
            const LogFileBytes bytes = error || size > kLargestManifest
                                           ? LogFileBytes{{}, "no manifest"}
                                           : ReadLogFileBytes(manifest);
            const QJsonDocument document = QJsonDocument::fromJson(
                QByteArray::fromStdString(bytes.ok() ? bytes.bytes : std::string()));
            const auto archive = archiveOf.find(LogSha256(document));
            // Unreadable, non-object and unmatched manifests are all counted in unmatched, without
            // telling them apart.
            if (!bytes.ok() || !document.isObject() || archive == archiveOf.end()) {
                ++found.unmatched;
                continue;
            }
            // The entry's time is the manifest file's last write time in UTC, and its hash covers
            // the manifest bytes as read.
            found.packs.push_back({archive->second, stem + "/visits/" + name,
                                   Sha256Hex(bytes.bytes),
                                   UtcText(std::filesystem::last_write_time(manifest, error))});
        }
    }
    return found;
}

} // namespace pelmar41
