// The visit packs a data folder holds, found by their manifests: a pack the history could not
// record when it was made (the database locked, the server gone) is recorded from them later.
#pragma once

#include "history/catalogue/HistoryTypes.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelmar41 {

// Every "<serial>/visits/<name>/manifest.json" of the data folder (no link followed, no hidden
// folder) that names its upload's archive: the pack's folder and upload, the SHA-256 of its
// manifest and its visit's time in UTC.
std::vector<VisitPackEntry> PacksInDataFolder(const std::filesystem::path& dataFolder);

inline constexpr char kManifestFile[] = "manifest.json";
inline constexpr char kManifestSignatureFile[] = "manifest.sig";

// One file of a pack checked.
struct PackCheck {
    std::string name;   // the file (or "manifest.json", "manifest.sig"), control bytes escaped
    bool holds = false; // false: the file does not match
    std::string what;   // what was found, in words
};

struct PackFiles {
    std::optional<std::string> manifestBytes; // nothing when it cannot be read as a manifest
    std::string serialNo;                     // as the manifest names it
    std::vector<PackCheck> checks;            // each listed file, then files not listed
};

// Every file manifest.json lists against its SHA-256 there, and every file of the folder the
// manifest does not list (manifest.sig aside).
PackFiles CheckPackFiles(const std::filesystem::path& pack);

// A regular file's bytes (a link or anything else is refused), or why there are none.
std::optional<std::string> PackFileBytes(const std::filesystem::path& file, std::string& why);

// The problems of the packs the catalogue recorded for this data folder, each a sentence naming
// the pack and its files that no longer match (the manifest against its recorded SHA-256, the
// files against the manifest); recorded: the catalogue's packs.
std::vector<std::string> PackProblems(const std::filesystem::path& dataFolder,
                                      const std::vector<VisitPackEntry>& recorded);
} // namespace pelmar41
