/*
 * Keeps the outbox as a tab-separated text file in the data folder, one line per entry, tagged
 * "pack" (5 fields) or "upload" (7 fields). Every change reads the whole list with ReadOutbox,
 * edits it in memory and hands it to Write, which rewrites the file or removes it once the list is
 * empty. Reading keeps only lines whose tag and field count match, so Line and ReadOutbox must
 * agree on each field's position.
 */
#include "history/catalogue/ServerOutbox.h"

#include "history/catalogue/HistoryLocation.h"
#include "platform/LogFileBytes.h"
#include "platform/SafeWrite.h"

#include <algorithm>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;

// Far more than any agent leaves waiting; a longer list is read up to here.
constexpr std::size_t kLargestOutboxEntries = 100000;

// A field on a line: no tab nor line end.
std::string Field(std::string text) {
    // Tabs and line ends become spaces, so a value can never add a field or a line; "a\tb" is
    // written as "a b".
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

// Empty fields are kept: "a\t\tb" gives three fields, and a line with no tab gives one, which
// ReadOutbox then skips.
std::vector<std::string> Split(std::string_view line) {
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const std::size_t end = line.find('\t', start);
        fields.emplace_back(
            line.substr(start, end == std::string_view::npos ? line.size() - start : end - start));
        if (end == std::string_view::npos) {
            return fields;
        }
        start = end + 1;
    }
}

// The field order here must stay the one ReadOutbox reads by position.
std::string Line(const OutboxEntry& e) {
    if (e.isPack) {
        return "pack\t" + Field(e.pack.packPath) + "\t" + Field(e.pack.archivePath) + "\t" +
               Field(e.pack.manifestSha256) + "\t" + Field(e.pack.madeUtc) + "\n";
    }
    return "upload\t" + Field(e.upload.archivePath) + "\t" + Field(e.upload.ended) + "\t" +
           Field(e.upload.units) + "\t" + Field(e.upload.port) + "\t" +
           Field(e.upload.programVersion) + "\t" + Field(e.upload.uploadedUtc) + "\n";
}

std::string Write(const fs::path& dataFolder, const std::vector<OutboxEntry>& entries) {
    std::error_code error;
    // An empty list removes the file instead of leaving it empty; ReadOutbox reads a missing file
    // as no entries, and a file already gone is no error.
    if (entries.empty()) {
        fs::remove(dataFolder / kOutboxFile, error);
        return error ? "cannot empty " + (dataFolder / kOutboxFile).string() : std::string();
    }
    std::string text;
    for (const OutboxEntry& entry : entries) {
        text += Line(entry);
    }
    const ReplaceResult written = ReplaceFileWithBytes(dataFolder / kOutboxFile, text);
    return written.ok()
               ? std::string()
               : "cannot write " + (dataFolder / kOutboxFile).string() + ": " + written.error;
}

} // namespace

std::string OutboxEntry::Key() const {
    return isPack ? pack.packPath : upload.archivePath;
}

std::vector<OutboxEntry> ReadOutbox(const fs::path& dataFolder) {
    std::vector<OutboxEntry> entries;
    std::error_code error;
    // symlink_status does not follow a link; when the status cannot be read, the list counts as
    // empty.
    if (!fs::exists(fs::symlink_status(dataFolder / kOutboxFile, error))) {
        return entries;
    }
    const LogFileBytes read = ReadLogFileBytes(dataFolder / kOutboxFile);
    std::string_view rest = read.bytes;
    // Stops at kLargestOutboxEntries entries however long the file is.
    while (!rest.empty() && entries.size() < kLargestOutboxEntries) {
        // With no newline left, find gives npos, so the last line is still read up to the end.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::vector<std::string> f = Split(rest.substr(0, end));
        // Steps past the newline; on the last line without one, min keeps the prefix within the
        // text.
        rest.remove_prefix(std::min(end + 1, rest.size()));
        OutboxEntry entry;
        if (f.size() == 5 && f[0] == "pack") {
            entry.isPack = true;
            entry.pack = {f[2], f[1], f[3], f[4]};
        } else if (f.size() == 7 && f[0] == "upload") {
            entry.upload.archivePath = f[1];
            entry.upload.ended = f[2];
            entry.upload.units = f[3];
            entry.upload.port = f[4];
            entry.upload.programVersion = f[5];
            entry.upload.uploadedUtc = f[6];
        } else {
            continue; // a line cut short by a crash
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string AddToOutbox(const fs::path& dataFolder, const OutboxEntry& entry) {
    std::vector<OutboxEntry> entries = ReadOutbox(dataFolder);
    const std::string key = entry.Key();
    // An entry counts as already waiting only when both its kind and its key match, so an upload
    // and a pack with the same path can both wait.
    if (std::any_of(entries.begin(), entries.end(), [&](const OutboxEntry& e) {
            return e.isPack == entry.isPack && e.Key() == key;
        })) {
        return {};
    }
    entries.push_back(entry);
    return Write(dataFolder, entries);
}

std::string RemoveFromOutbox(const fs::path& dataFolder, const std::vector<std::string>& sentKeys) {
    std::vector<OutboxEntry> entries = ReadOutbox(dataFolder);
    // Matches by key alone, whatever the kind. The list is read again here, so entries added after
    // the caller sent its keys stay.
    std::erase_if(entries, [&](const OutboxEntry& e) {
        return std::find(sentKeys.begin(), sentKeys.end(), e.Key()) != sentKeys.end();
    });
    return Write(dataFolder, entries);
}

std::string OutboxSummary(const fs::path& dataFolder, const std::string& where) {
    const std::vector<OutboxEntry> entries = ReadOutbox(dataFolder);
    const auto packs = static_cast<std::size_t>(std::count_if(
        entries.begin(), entries.end(), [](const OutboxEntry& e) { return e.isPack; }));
    const std::size_t uploads = entries.size() - packs;
    if (entries.empty()) {
        return {};
    }
    std::string what;
    if (uploads > 0) {
        what = std::to_string(uploads) + (uploads == 1 ? " upload" : " uploads");
    }
    if (packs > 0) {
        what += (what.empty() ? "" : " and ") + std::to_string(packs) +
                (packs == 1 ? " pack" : " packs");
    }
    // The verb follows the total: "1 upload and 1 pack wait", "1 pack waits".
    return what + (entries.size() == 1 ? " waits" : " wait") + " to be sent to the history " +
           where + "; kept in this data folder, sent at the next start or the next upload";
}

std::string WaitingForHistoryServer(const fs::path& dataFolder) {
    // Only a chosen PostgreSQL location gets a summary; a failed choice (no HistoryLocation in the
    // variant) or a SQLite history gives "".
    const auto location = ChooseHistoryLocation(dataFolder, std::nullopt);
    const auto* chosen = std::get_if<HistoryLocation>(&location);
    if (chosen == nullptr || !std::holds_alternative<PostgresLocation>(*chosen)) {
        return {};
    }
    return OutboxSummary(dataFolder, Describe(*chosen));
}

} // namespace pelmar41
