#include "upload/history/ProgramComparison.h"

namespace pelmar41 {

// TODO(merge): hand in the comparison of record sequences here; until then every upload is
// recorded as "not compared".
CompareHook ProgramCompareHook() {
    return &NotCompared;
}

// TODO(merge): replaced by the comparison's own command; a placeholder until then.
int RunHistoryCompare(const std::string& /*olderArchive*/, const std::string& /*newerArchive*/,
                      std::ostream& /*out*/, std::ostream& err) {
    err << "pelmar41: history compare: not available\n";
    return 1;
}

} // namespace pelmar41
