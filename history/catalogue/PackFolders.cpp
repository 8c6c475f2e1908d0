/*
 * Finds visit packs in a data folder by reading each pack's manifest.json, and checks a pack's
 * files against the SHA-256 values its manifest lists. PacksInDataFolder walks the
 * <serial>/visits/<pack> folders and builds entries from manifest fields. CheckPackFiles verifies
 * one pack folder, and PackProblems runs it over recorded packs, adding a check of the manifest's
 * own SHA-256 against the recorded one. Files are read through FileBytesOf, which refuses links
 * and anything that is not a regular file.
 */
#include "history/catalogue/PackFolders.h"

#include "history/catalogue/ArchiveFacts.h"
#include "platform/LogFileBytes.h"
#include "upload/protocol/ShownText.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <set>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;

// A file of the pack by its name in the manifest: a plain name in the folder, nothing else.
bool PlainName(const std::string& name) {
    // Refuses empty, ".", "..", any name with '/' and any name with an embedded NUL: "form.pdf"
    // passes, "sub/form.pdf" does not.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The regular file's bytes, or why there are none.
std::optional<std::string> FileBytesOf(const fs::path& file, std::string& why) {
    std::error_code error;
    // symlink_status looks at the path itself, so a link to a regular file is reported as not a
    // regular file instead of being followed.
    const fs::file_status status = fs::symlink_status(file, error);
    if (!fs::exists(status)) {
        why = "missing";
        return std::nullopt;
    }
    if (!fs::is_regular_file(status)) {
        why = "not a regular file";
        return std::nullopt;
    }
    LogFileBytes read = ReadLogFileBytes(file);
    if (!read.ok()) {
        why = "cannot be read: " + read.error;
        return std::nullopt;
    }
    return std::move(read.bytes);
}

bool PlainFolder(const fs::directory_entry& entry) {
    std::error_code error;
    // is_directory follows links, so it is the separate is_symlink test that keeps linked folders
    // out; names starting with '.' are skipped as well.
    return entry.is_directory(error) && !entry.is_symlink(error) &&
           !entry.path().filename().string().starts_with(".");
}

} // namespace

std::vector<VisitPackEntry> PacksInDataFolder(const fs::path& dataFolder) {
    std::vector<VisitPackEntry> packs;
    std::error_code error;
    for (const auto& serial : fs::directory_iterator(dataFolder, error)) {
        if (!PlainFolder(serial)) {
            continue;
        }
        const fs::path visits = serial.path() / "visits";
        // A linked visits folder is skipped; a missing one leaves the error-code iterator empty,
        // so nothing is added.
        if (fs::is_symlink(fs::symlink_status(visits, error))) {
            continue;
        }
        for (const auto& pack : fs::directory_iterator(visits, error)) {
            if (!PlainFolder(pack)) {
                continue;
            }
            const LogFileBytes manifest = ReadLogFileBytes(pack.path() / "manifest.json");
            if (!manifest.ok()) {
                continue;
            }
            const QByteArray bytes = QByteArray::fromStdString(manifest.bytes);
            // Unparsable JSON gives a null document whose object() is empty, so the missing
            // upload_archive below skips the pack.
            const QJsonObject facts = QJsonDocument::fromJson(bytes).object();
            const std::string archive = facts.value("upload_archive").toString().toStdString();
            if (archive.empty()) {
                continue;
            }
            const QDateTime made =
                QDateTime::fromString(facts.value("visit_time").toString(), Qt::ISODate);
            // The hash covers the manifest bytes exactly as read; an absent or unparsable
            // visit_time leaves the time empty.
            packs.push_back(
                {archive,
                 serial.path().filename().string() + "/visits/" + pack.path().filename().string(),
                 QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString(),
                 made.isValid() ? made.toUTC().toString(Qt::ISODate).toStdString() : ""});
        }
    }
    return packs;
}

std::optional<std::string> PackFileBytes(const fs::path& file, std::string& why) {
    return FileBytesOf(file, why);
}

PackFiles CheckPackFiles(const fs::path& pack) {
    PackFiles result;
    std::string why;
    // Without a readable manifest, the result holds one failing check and no manifest bytes, and
    // no other file is examined.
    std::optional<std::string> manifestBytes = FileBytesOf(pack / kManifestFile, why);
    if (!manifestBytes) {
        result.checks.push_back({kManifestFile, false, why});
        return result;
    }
    QJsonParseError parseError{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(*manifestBytes), &parseError);
    const QJsonObject manifest = document.object();
    if (parseError.error != QJsonParseError::NoError || !manifest.value("files").isArray()) {
        result.checks.push_back({kManifestFile, false, "is not a pack's manifest"});
        return result;
    }
    result.serialNo = manifest.value("serial_no").toString().toStdString();
    // Seeded with the manifest and its signature so that the folder scan below never flags them as
    // added.
    std::set<std::string> listed = {kManifestFile, kManifestSignatureFile};
    for (const QJsonValue& value : manifest.value("files").toArray()) {
        const QJsonObject file = value.toObject();
        const std::string name = file.value("name").toString().toStdString();
        const std::string sha256 = file.value("sha256").toString().toStdString();
        // A listed name that is not plain is reported and never read, so the manifest cannot make
        // a path outside the pack folder.
        if (!PlainName(name)) {
            result.checks.push_back({TerminalText(name), false, "is no file name of the pack"});
            continue;
        }
        listed.insert(name);
        const std::optional<std::string> bytes = FileBytesOf(pack / name, why);
        if (!bytes) {
            result.checks.push_back({TerminalText(name), false, why});
        } else if (Sha256Hex(*bytes) != sha256) {
            result.checks.push_back(
                {TerminalText(name), false,
                 "does not match the manifest: changed or replaced since the pack was made"});
        } else {
            result.checks.push_back({TerminalText(name), true, "matches the manifest"});
        }
    }
    std::error_code error;
    // Every entry of the folder is looked at, subfolders and hidden files included; an iterator
    // error ends the scan without adding a check.
    for (const fs::directory_entry& entry : fs::directory_iterator(pack, error)) {
        const std::string name = entry.path().filename().string();
        if (!listed.contains(name)) {
            result.checks.push_back(
                {TerminalText(name), false, "is not in the manifest: added to the pack"});
        }
    }
    // Manifest bytes are handed back only once the manifest has parsed with a files array.
    result.manifestBytes = std::move(manifestBytes);
    return result;
}

std::vector<std::string> PackProblems(const fs::path& dataFolder,
                                      const std::vector<VisitPackEntry>& recorded) {
    std::vector<std::string> problems;
    for (const VisitPackEntry& entry : recorded) {
        const fs::path pack = dataFolder / entry.packPath;
        std::error_code error;
        if (!fs::exists(fs::symlink_status(pack, error))) {
            continue; // another agent's pack, or one removed: nothing here to check
        }
        const PackFiles files = CheckPackFiles(pack);
        std::string failed;
        for (const PackCheck& check : files.checks) {
            if (!check.holds) {
                // Failures are joined with "; ", for example "a.pdf missing; b.png does not match
                // the manifest: ...".
                failed += (failed.empty() ? "" : "; ") + check.name + " " + check.what;
            }
        }
        // Catches a manifest that was rewritten together with its files, which the checks of each
        // file alone would pass.
        if (files.manifestBytes && Sha256Hex(*files.manifestBytes) != entry.manifestSha256) {
            failed += std::string(failed.empty() ? "" : "; ") + kManifestFile +
                      " is not the manifest recorded for it";
        }
        if (!failed.empty()) {
            problems.push_back("The visit pack " + TerminalText(entry.packPath) +
                               " no longer matches what was recorded: " + failed + ".");
        }
    }
    return problems;
}

} // namespace pelmar41
