// Whether the history knows an interlock by the serial number typed: an upload of it in the
// catalogue (the data folder's archives not yet catalogued are recorded first), or client's
// details kept for it. What a mistyped serial number is caught with before details are shown,
// kept or forgotten.
#pragma once

#include "history/catalogue/HistoryLocation.h"

#include <filesystem>
#include <optional>
#include <string>

namespace pelmar41 {

struct InterlockKnown {
    std::optional<bool> known; // nothing when the history could not be read
    std::string error;         // why not
};

InterlockKnown HistoryKnowsInterlock(const HistoryLocation& location,
                                     const std::filesystem::path& dataFolder,
                                     const std::string& serialNo);

} // namespace pelmar41
