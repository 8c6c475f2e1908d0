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

// When an archive was written, from its name, as "yyyyMMddHHmmss" (with "-n" kept after it as
// ".n" so that names of one second still order); "" when the name is not an archive's.
std::string ArchiveStamp(const std::filesystem::path& archive);

// Reads both files (regular files of a log's size only) and prints the comparison of the newer
// with the older: the one-line summary, then every item with its records one by one. A file
// named as `pelmar41 history` lists it (relative to dataFolder) is found there. When the two are
// given newest first (by their archives' names, else by their last records), it says so on err
// and compares them in their recorded order. Findings are said on err too, as a line that begins
// "pelmar41: warning:". Returns 0 when it is printed, whatever it finds; 1 with a message on err
// when a file cannot be read.
int RunHistoryCompare(const std::filesystem::path& previousArchive,
                      const std::filesystem::path& currentArchive, std::ostream& out,
                      std::ostream& err, const std::filesystem::path& dataFolder = {});

} // namespace pelmar41
