/*
 * Gathers what can be known of upload archives from their files alone. FindArchives walks a data
 * folder's interlock subfolders for .ch files and orders them by interlock and by the upload time
 * that UploadTimeFromName reads from each name. ReadArchive loads one file's bytes or an error.
 * EntryFromArchive turns those bytes into a CatalogEntry holding the hash, serial number, record
 * count and first and last record stamps.
 */
#include "history/catalogue/ArchiveFacts.h"

#include "platform/CalendarTime.h"
#include "platform/FileSystemCalls.h"
#include "upload/protocol/LogLines.h"
#include "upload/protocol/RecordLayout.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <tuple>

namespace pelmar41 {
namespace {

// Strips trailing spaces only, not tabs or other whitespace.
std::string TrimRight(std::string_view text) {
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return std::string(text);
}

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Callers pass only runs already checked to be digits, at most four of them, so no overflow check
// is made.
int Number(std::string_view digits) {
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::string Sha256Hex(std::string_view bytes) {
    return QCryptographicHash::hash(
               QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
               QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

namespace {

void AddArchivesOf(const std::filesystem::directory_entry& folder,
                   std::vector<std::string>& archives) {
    std::error_code error;
    if (!folder.is_directory(error) || folder.is_symlink(error)) {
        return;
    }
    for (const auto& file : std::filesystem::directory_iterator(folder.path(), error)) {
        const std::string name = file.path().filename().string();
        if (file.is_regular_file(error) && !file.is_symlink(error) && name.size() > 3 &&
            name.ends_with(".ch") && name.front() != '.') {
            archives.push_back(folder.path().filename().string() + "/" + name);
        }
    }
}

} // namespace

std::vector<std::string> FindArchives(const std::filesystem::path& dataFolder,
                                      const std::string& folder) {
    std::vector<std::string> archives;
    std::error_code error;
    if (!folder.empty()) {
        AddArchivesOf(std::filesystem::directory_entry(dataFolder / folder, error), archives);
    } else {
        // With no folder named, every entry of the data folder is tried, and AddArchivesOf skips
        // those that are not directories.
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder, error)) {
            AddArchivesOf(entry, archives);
        }
    }
    // In the order they were written: by interlock and time, and archives of one second by their
    // number ("-2" after none, "-10" after "-9": a longer name is a later one).
    using Key = std::tuple<std::string, std::string, std::size_t, std::string>;
    std::vector<Key> keys;
    keys.reserve(archives.size());
    for (std::string& archive : archives) {
        std::string interlock = archive.substr(0, archive.find('/'));
        // The time is ISO UTC text, so comparing the strings compares the times. A name without a
        // stamp gives "" and sorts before the stamped archives of its interlock.
        std::string time = UploadTimeFromName(archive);
        const std::size_t size = archive.size();
        keys.emplace_back(std::move(interlock), std::move(time), size, std::move(archive));
    }
    // Tuples compare field by field: interlock, then time, then length, then the full path as the
    // final tie-break.
    std::sort(keys.begin(), keys.end());
    archives.clear();
    for (Key& key : keys) {
        archives.push_back(std::move(std::get<3>(key)));
    }
    return archives;
}

// Tries each '-' in turn because the stem may hold dashes too; the first dash whose rest has the
// stamp's shape is used.
std::string UploadTimeFromName(std::string_view archivePath) {
    std::string_view name = archivePath.substr(archivePath.rfind('/') + 1);
    if (!name.ends_with(".ch")) {
        return {};
    }
    name.remove_suffix(3);
    // "-yyyyMMdd-HHmmss", perhaps followed by "-N".
    for (std::size_t at = name.find('-'); at != std::string_view::npos;
         at = name.find('-', at + 1)) {
        const std::string_view rest = name.substr(at + 1);
        // The shape is eight digits, '-', six digits, then optionally '-' and digits. So
        // "-yyyyMMdd-HHmmss-3" passes, while a dash inside the stem fails and the search moves on.
        if (rest.size() < 15 || rest[8] != '-' || !AllDigits(rest.substr(0, 8)) ||
            !AllDigits(rest.substr(9, 6)) ||
            (rest.size() > 15 && (rest[15] != '-' || !AllDigits(rest.substr(16))))) {
            continue;
        }
        std::tm local{};
        local.tm_year = Number(rest.substr(0, 4)) - 1900;
        local.tm_mon = Number(rest.substr(4, 2)) - 1;
        local.tm_mday = Number(rest.substr(6, 2));
        local.tm_hour = Number(rest.substr(9, 2));
        local.tm_min = Number(rest.substr(11, 2));
        local.tm_sec = Number(rest.substr(13, 2));
        // tm_isdst of -1 lets mktime decide whether daylight saving applied at that local time.
        // mktime also normalises out-of-range fields, such as a month of 13, rather than failing.
        local.tm_isdst = -1;
        const std::time_t when = std::mktime(&local);
        std::tm utc{};
        // A time that cannot be represented gives "", the same as a name with no stamp.
        if (when == -1 || !UtcCalendarTime(when, utc)) {
            return {};
        }
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
        return text;
    }
    return {};
}

ArchiveRead ReadArchive(const std::filesystem::path& dataFolder, const std::string& archivePath) {
    ArchiveRead read;
    const std::filesystem::path file = dataFolder / archivePath;
    RegularFileRead bytes = ReadRegularFile(file, kLargestArchive);
    switch (bytes.problem) {
    case RegularFileRead::Problem::Open:
        // Exactly one of text and error is filled: only Problem::None moves the bytes in, and
        // errors from opening carry strerror's text for errno.
        read.error = file.string() + ": " + std::strerror(bytes.error);
        break;
    case RegularFileRead::Problem::NotRegular:
        read.error = file.string() + ": not a regular file";
        break;
    case RegularFileRead::Problem::TooLarge:
        read.error = file.string() + ": larger than an archive can be";
        break;
    case RegularFileRead::Problem::None:
        read.text = std::move(bytes.text);
        break;
    }
    return read;
}

CatalogEntry EntryFromArchive(const std::string& archivePath, std::string_view text) {
    CatalogEntry entry;
    entry.archivePath = archivePath;
    entry.sha256 = Sha256Hex(text);
    entry.uploadedUtc = UploadTimeFromName(archivePath);
    const Field date = kInterlockLayout.date;
    const Field time = kInterlockLayout.time;
    ForEachLogLine(text, [&](std::string_view line, std::int32_t, std::size_t) {
        const auto kind = static_cast<std::uint8_t>(line.front());
        // An identification line starts the count afresh, so records and stamps reflect only what
        // follows the last such line.
        if (kind == kInterlockLayout.identificationKind) { // the archive holds one upload
            entry.records = 0;
            entry.firstRecord.clear();
            entry.lastRecord.clear();
        } else if (kind == kInterlockLayout.headerKind &&
                   line.size() > kInterlockLayout.serialNo.position) {
            // A header line must reach the serial field to be read, and the last such header wins.
            entry.serialNo = TrimRight(HeaderSerialNo(line));
        } else if (kind == kInterlockLayout.eventKind) {
            ++entry.records;
            // Every event line counts as a record, but only one long enough to hold both date and
            // time gives a stamp, written as date, a space, then time.
            if (line.size() >= time.End()) {
                std::string stamp = std::string(line.substr(date.position, date.length)) + " " +
                                    std::string(line.substr(time.position, time.length));
                if (entry.firstRecord.empty()) {
                    entry.firstRecord = stamp;
                }
                entry.lastRecord = std::move(stamp);
            }
        }
    });
    // Falls back to the folder part of the path, or to the whole path when it has no '/'.
    if (entry.serialNo.empty()) {
        entry.serialNo = archivePath.substr(0, archivePath.find('/'));
    }
    return entry;
}

} // namespace pelmar41
