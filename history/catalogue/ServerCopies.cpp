/*
 * Moves archives and visit-pack files between a data folder and the history database in both
 * directions. StoreArchiveBytes and StorePackFiles put bytes into the archives and pack_files
 * tables. ArchivesNotOnServer and PacksNotOnServer list what is recorded but has no stored bytes.
 * FetchArchive and FetchPack bring bytes back: they check size, then SHA-256, and write through
 * Write only once every check holds. Paths from the database pass PlainRelativePath before any
 * file is touched.
 */
#include "history/catalogue/ServerCopies.h"

#include "history/catalogue/ArchiveFacts.h"
#include "history/catalogue/BoundStatements.h"
#include "platform/LogFileBytes.h"
#include "platform/SafeWrite.h"

#include <algorithm>
#include <vector>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;

// A pack holds a few files (forms, charts, the cover, the manifest and its signature); what a
// server answers for one is bounded by these.
constexpr std::size_t kLargestPackFileCount = 64;
// The whole pack, with all its files summed, is held to the same bound as one archive.
constexpr std::uintmax_t kLargestPackBytes = kLargestArchive;

// Gives one end of a string range. '/' and '0' are neighbours in byte order, so [folder/, folder0)
// holds exactly the paths below the folder.
std::string Range(const std::string& folder, char end) {
    return folder + end;
}

// Makes the folders of a path inside the data folder, refusing one that is a link or no folder.
std::string MakeFolders(const fs::path& dataFolder, const std::string& relative) {
    fs::path folder = dataFolder;
    for (const fs::path& part : fs::path(relative)) {
        folder /= part;
        std::error_code error;
        const fs::file_status status = fs::symlink_status(folder, error);
        // Each step is checked with symlink_status, so a link anywhere on the way stops the write
        // before anything is made under it.
        if (fs::is_symlink(status) || (fs::exists(status) && !fs::is_directory(status))) {
            return folder.string() + " is no folder of the data folder";
        }
        // create_directory returning false without an error means the folder appeared meanwhile,
        // which is accepted.
        if (!fs::exists(status) && !fs::create_directory(folder, error) && error) {
            return "cannot make " + folder.string() + ": " + error.message();
        }
    }
    return {};
}

std::string Write(const fs::path& dataFolder, const std::string& relative, std::string_view bytes) {
    // For "A12/visits/p1/form.pdf", the folders made are A12/visits/p1; a bare name has an empty
    // parent, and no folder is made for it.
    const std::string folder = fs::path(relative).parent_path().generic_string();
    if (std::string problem = MakeFolders(dataFolder, folder); !problem.empty()) {
        return problem;
    }
    const ReplaceResult written = ReplaceFileWithBytes(dataFolder / relative, bytes);
    return written.ok() ? std::string() : "cannot write " + relative + ": " + written.error;
}

} // namespace

bool PlainRelativePath(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) {
        return false;
    }
    // Splits on '/' and requires each part to be non-empty and not to start with '.':
    // "A12/visits/p1" passes, "A12/.tmp" does not.
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find('/', start);
        const std::string_view part = path.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty() || part.front() == '.') {
            return false; // "", "/a", "a//b", "a/", ".hidden", ".."
        }
        if (end == std::string_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

std::string StoreArchiveBytes(HistoryDatabase& db, const std::string& serialNo,
                              std::string_view bytes) {
    // The interlock is claimed before any bytes are stored.
    if (!db.ClaimInterlock(serialNo)) {
        return db.error();
    }
    BoundStatements bound(db.connectionName(), true);
    const std::string sha256 = Sha256Hex(bytes);
    // Rows are keyed by the SHA-256 of the bytes, so storing the same archive again changes
    // nothing; an empty string means success.
    return bound.RunBytes("INSERT INTO archives (sha256, serial_no, bytes) VALUES (?, ?, ?)"
                          " ON CONFLICT (sha256) DO NOTHING",
                          {sha256, serialNo, bytes})
               ? std::string()
               : bound.error();
}

std::string StorePackFiles(HistoryDatabase& db, const fs::path& dataFolder,
                           const std::string& packPath) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(dataFolder / packPath, error))) {
        return {}; // not in this data folder: sent by the computer that holds it
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dataFolder / packPath, error)) {
        const std::string name = entry.path().filename().string();
        // is_regular_file follows links, hence the separate is_symlink test; hidden names and
        // subfolders are left out.
        if (!name.starts_with(".") && entry.is_regular_file(error) && !entry.is_symlink(error)) {
            files.push_back(entry.path());
        }
    }
    if (error) {
        return "cannot read the pack " + packPath + ": " + error.message();
    }
    // The file count is checked before anything is read or stored.
    if (files.size() > kLargestPackFileCount) {
        return "the pack " + packPath + " holds more than " +
               std::to_string(kLargestPackFileCount) + " files";
    }
    BoundStatements bound(db.connectionName(), true);
    std::uintmax_t total = 0;
    for (const fs::path& file : files) {
        LogFileBytes read = ReadLogFileBytes(file);
        if (!read.ok()) {
            return "cannot read " + file.string() + ": " + read.error;
        }
        total += read.bytes.size();
        // The running total is checked after each read, so files stored before the bound is passed
        // stay in the table.
        if (total > kLargestPackBytes) {
            return "the pack " + packPath + " is larger than " +
                   std::to_string(kLargestPackBytes / (1024 * 1024)) + " MB";
        }
        // A (pack_path, name) pair that is already stored is kept as it is.
        if (!bound.RunBytes(
                "INSERT INTO pack_files (pack_path, name, sha256, bytes)"
                " VALUES (?, ?, ?, ?) ON CONFLICT (pack_path, name) DO NOTHING",
                {packPath, file.filename().string(), Sha256Hex(read.bytes), read.bytes})) {
            return bound.error();
        }
    }
    return {};
}

namespace {

// The first column of a query's rows; nothing when the query failed.
std::optional<std::set<std::string>> FirstColumn(const std::optional<BoundRows>& rows) {
    if (!rows) {
        return std::nullopt;
    }
    std::set<std::string> values;
    for (const auto& row : *rows) {
        values.insert(row.at(0));
    }
    return values;
}

} // namespace

std::optional<std::set<std::string>> ArchivesNotOnServer(HistoryDatabase& db,
                                                         const std::string& folder) {
    BoundStatements bound(db.connectionName(), true);
    const std::string all = "SELECT u.archive_path FROM uploads u WHERE NOT EXISTS"
                            " (SELECT 1 FROM archives a WHERE a.sha256 = u.sha256)";
    // An empty folder lists every upload without stored bytes. For folder "A12", "A12/x" falls in
    // ["A12/", "A120") while "A123/x" does not, because '3' sorts after '0'.
    return FirstColumn(folder.empty()
                           ? bound.Run(all, {})
                           : bound.Run(all + " AND u.archive_path >= ? AND u.archive_path < ?",
                                       {Range(folder, '/'), Range(folder, '0')}));
}

// Lists packs recorded in visit_packs that have no row at all in pack_files.
std::optional<std::set<std::string>> PacksNotOnServer(HistoryDatabase& db) {
    BoundStatements bound(db.connectionName(), true);
    return FirstColumn(bound.Run("SELECT p.pack_path FROM visit_packs p WHERE NOT EXISTS"
                                 " (SELECT 1 FROM pack_files f WHERE f.pack_path = p.pack_path)",
                                 {}));
}

std::string FetchArchive(HistoryDatabase& db, const fs::path& dataFolder,
                         const std::string& archivePath) {
    // The path is checked before any query; Write later joins it to the data folder.
    if (!PlainRelativePath(archivePath)) {
        return "the archive path " + archivePath + " is not one of a data folder";
    }
    BoundStatements bound(db.connectionName(), true);
    // The size first: nothing larger than an archive is taken.
    const auto size = bound.Run("SELECT octet_length(a.bytes) FROM uploads u JOIN archives a"
                                " ON a.sha256 = u.sha256 WHERE u.archive_path = ?",
                                {archivePath});
    if (!size) {
        return bound.error();
    }
    if (size->empty()) {
        return "the history server holds no archive " + archivePath;
    }
    if (std::stoull(size->front().at(0)) > kLargestArchive) {
        return "the server's archive " + archivePath + " is larger than an archive may be";
    }
    const auto rows = bound.RunBytes("SELECT u.sha256, a.bytes FROM uploads u JOIN archives a"
                                     " ON a.sha256 = u.sha256 WHERE u.archive_path = ?",
                                     {archivePath});
    // An empty result means the server holds no such archive; a failed query returns the
    // database's error instead.
    if (!rows || rows->empty()) {
        return rows ? "the history server holds no archive " + archivePath : bound.error();
    }
    const std::string& recorded = rows->front().at(0);
    const std::string& bytes = rows->front().at(1);
    // The bytes are hashed and compared with the sha256 that the upload records, before anything
    // is written.
    if (Sha256Hex(bytes) != recorded) {
        return "the server's copy of " + archivePath + " is not the archive recorded (SHA-256)";
    }
    return Write(dataFolder, archivePath, bytes);
}

std::string FetchPack(HistoryDatabase& db, const fs::path& dataFolder,
                      const std::string& packPath) {
    if (!PlainRelativePath(packPath)) {
        return "the pack path " + packPath + " is not one of a data folder";
    }
    BoundStatements bound(db.connectionName(), true);
    // Count and total size come back in one row; COALESCE turns the sum over no rows into 0.
    const auto size = bound.Run("SELECT COUNT(*), COALESCE(SUM(octet_length(bytes)), 0)"
                                " FROM pack_files WHERE pack_path = ?",
                                {packPath});
    if (!size || size->empty()) {
        return bound.error();
    }
    if (std::stoull(size->front().at(0)) == 0) {
        return "the history server holds no pack " + packPath;
    }
    if (std::stoull(size->front().at(0)) > kLargestPackFileCount ||
        std::stoull(size->front().at(1)) > kLargestPackBytes) {
        return "the server's pack " + packPath + " is larger than a pack may be";
    }
    const auto rows = bound.RunBytes(
        "SELECT name, sha256, bytes FROM pack_files WHERE pack_path = ? ORDER BY name", {packPath});
    if (!rows) {
        return bound.error();
    }
    // Every row is checked before the first write, so a bad name or hash leaves nothing written.
    for (const auto& row : *rows) {
        const std::string& name = row.at(0);
        // A file name must be one plain part: no '/' and no leading '.'.
        if (!PlainRelativePath(name) || name.find('/') != std::string::npos) {
            return "the server's pack " + packPath + " names a file that is no plain name";
        }
        if (Sha256Hex(row.at(2)) != row.at(1)) {
            return "the server's copy of " + packPath + "/" + name +
                   " is not the file kept (SHA-256)";
        }
    }
    // Writes go in name order; a failed write returns at once, with the earlier files already in
    // place.
    for (const auto& row : *rows) {
        if (std::string problem = Write(dataFolder, packPath + "/" + row.at(0), row.at(2));
            !problem.empty()) {
            return problem;
        }
    }
    return {};
}

} // namespace pelmar41
