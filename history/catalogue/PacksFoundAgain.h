// The visit packs of a data folder, found again from its folders when the catalogue lost them: each
// <interlock>/visits/<pack>/manifest.json, matched to its upload by the SHA-256 of the log the pack
// holds, which is the archive's.
#pragma once

#include "history/catalogue/HistoryTypes.h"

#include <filesystem>
#include <vector>

namespace pelmar41 {

struct PacksFound {
    std::vector<VisitPackEntry> packs; // matched to an archive of the data folder
    std::size_t unmatched = 0;         // packs whose log is no archive's (or that cannot be read)
};

PacksFound FindVisitPacks(const std::filesystem::path& dataFolder);

} // namespace pelmar41
