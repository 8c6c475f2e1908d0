// manifest.json of a visit's pack: every file with its SHA-256, the serial number, the period and
// the program's version, so that a pack received later can be checked file by file.
#pragma once

#include "reports/forms/PeriodTables.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pelmar41 {

struct ManifestFacts {
    std::string serialNo;
    MonthRange period;
    std::string programVersion;
    std::string visitTime; // ISO 8601, local time
    // The archive of the visit's upload, relative to the data folder: a pack the history could
    // not record is recorded from its manifest later. "" when not known.
    std::string uploadArchive;
    std::string keyFingerprint; // of the key that signs the manifest
};

struct ManifestResult {
    std::string bytes;  // manifest.json as written
    std::string sha256; // of manifest.json itself
    std::string error;
    bool ok() const { return error.empty(); }
};

// The SHA-256 of a file's bytes (lower-case hex), read in pieces; "" when it cannot be read.
std::string FileSha256(const std::filesystem::path& file);

// Writes folder/manifest.json listing the files (in the given order, by their names).
ManifestResult WriteVisitManifest(const std::filesystem::path& folder,
                                  const std::vector<std::filesystem::path>& files,
                                  const ManifestFacts& facts);

} // namespace pelmar41
