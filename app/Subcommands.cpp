// The table of headless subcommands of `pelmar41`.
#include "app/CommandLine.h"

#include <vector>

namespace pelmar41 {

std::span<const Subcommand> Subcommands() {
    // Each subcommand adds one line here: {"name", "synopsis", &RunFunction}.
    static const std::vector<Subcommand> table = {};
    return table;
}

} // namespace pelmar41
