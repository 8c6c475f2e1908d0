// Small logs, their archives in a data folder, and a comparison hook that remembers what it was
// given: the parts the history tests build on.
#pragma once

#include "history/catalogue/HistoryTypes.h"
#include "upload/link/LogFiles.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelmar41::test {

// A log text as an upload writes it: banner, header with the serial number, one event line per
// record time ("YYYY-MM-DD hh:mm:ss").
std::string LogText(const std::string& serialNo, const std::vector<std::string>& recordTimes);

// A fresh data folder under the temporary folder, removed afterwards.
class DataFolderFixture {
public:
    DataFolderFixture();
    ~DataFolderFixture();
    const std::filesystem::path& Path() const { return m_path; }
    // Writes the archive of an upload made `minute` minutes after 2025-11-03 10:00 UTC; returns
    // its path relative to the folder.
    std::string Archive(const std::string& serialNo, int minute, const std::string& text);

private:
    std::filesystem::path m_path;
};

// Remembers every pair it compares (the record counts of both texts) and reports findings.
struct RecordingHook {
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    CompareHook Hook();
};

// The event lines of a text.
std::size_t EventLines(const std::string& text);

// How many entries a listing of the history holds; -1 when the history did not answer (a test
// compares it with what it expects instead of reading an answer that is not there).
template <class Entry> std::ptrdiff_t Count(const std::optional<std::vector<Entry>>& listing) {
    return listing ? static_cast<std::ptrdiff_t>(listing->size()) : -1;
}

} // namespace pelmar41::test
