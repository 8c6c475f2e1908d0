// `pelmar41 history compare ARCHIVE_A ARCHIVE_B`: two saved logs or archives of an interlock,
// the older first, compared as two uploads.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace pelmar41 {

// The day an archive was written, from its name "<serial>-<yyyyMMdd-HHmmss>[-n].ch", as
// "yyyy-MM-dd"; "" when the name is not an archive's.
std::string ArchiveDay(const std::filesystem::path& archive);

// Reads both files (regular files of a log's size only) and prints the comparison of the second
// with the first: the one-line summary, then every item. Returns 0 when it is printed, whatever
// it finds; 1 with a message on err when a file cannot be read.
int RunHistoryCompare(const std::filesystem::path& previousArchive,
                      const std::filesystem::path& currentArchive, std::ostream& out,
                      std::ostream& err);

} // namespace pelmar41
