// `pelmar41 review --log FILE [--charts DIR] [--csv FILE]`: the review of a saved log (or
// archive) as text on standard output; the three charts as PNG and PDF into DIR, the event table
// as CSV. Runs without a display.
#pragma once

#include <string_view>

namespace pelmar41 {

inline constexpr std::string_view kReviewSynopsis = "review --log FILE [--charts DIR] [--csv FILE]";

// argv[0] is "review". Exit 0 when the review was printed and every file asked for written,
// 1 for a log that cannot be read or holds no event record (or a file not written), 2 for a wrong
// command line. Creates its own application object.
int RunReviewSubcommand(int argc, char* argv[]);

} // namespace pelmar41
