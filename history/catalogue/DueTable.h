// The due list as a table: the columns `pelmar41 history --due` prints and the History window's
// Due view shows.
#pragma once

#include "history/catalogue/ServiceDue.h"
#include "history/catalogue/TableText.h"

#include <vector>

namespace pelmar41 {

[[nodiscard]] TextRows DueTable(const std::vector<ServiceDue>& list);

} // namespace pelmar41
