// manifest.json of a visit's pack: every file with its SHA-256, the serial number, the period and
// the program's version, so that a pack received later can be checked file by file.
#pragma once

#include "reports/forms/PeriodTables.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pelmar41 {

// One document of visit.pdf: its title as the cover lists it and its pages (from 1).
struct PackDocument {
    std::string title;
    int firstPage = 0;
    int pageCount = 0;
    friend bool operator==(const PackDocument&, const PackDocument&) = default;
};

struct ManifestFacts {
    std::string serialNo;
    MonthRange period;
    std::string programVersion;
    std::string visitTime;               // ISO 8601, local time
    std::vector<PackDocument> documents; // of visit.pdf, in order; none without it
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

// The documents of visit.pdf as the manifest of the pack folder lists them; empty when it lists
// none (a pack without PDF, a manifest that is unreadable or not the program's).
std::vector<PackDocument> ReadPackDocuments(const std::filesystem::path& folder);

} // namespace pelmar41
