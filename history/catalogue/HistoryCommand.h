// `pelmar41 history`: the list of uploads, `history rebuild` and `history compare A B`.
#pragma once

#include <string_view>

namespace pelmar41 {

inline constexpr std::string_view kHistorySynopsis =
    "history [--serial S] [--csv FILE] | --due [--within DAYS] [--as-of YYYY-MM-DD] [--csv FILE]"
    " | --set-interval SERIAL DAYS|default | compare ARCHIVE_A ARCHIVE_B | rebuild |"
    " fetch [--serial S]   [--database URL]";

// argv[0] is "history"; needs a QCoreApplication (for the settings). Returns the exit code: 0
// when the list, the rebuild or the comparison is out whole, 1 when the history could not be
// read or written or has no upload of the interlock of --serial, 2 on a usage error.
int RunHistoryCommand(int argc, char** argv);

} // namespace pelmar41
