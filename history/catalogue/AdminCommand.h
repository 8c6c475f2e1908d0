// `pelmar41 admin`: what the administrator of a shared PostgreSQL history does. migrate makes and
// upgrades the schema; office, agent and supervisor add the provider's offices and people;
// interlock move gives an interlock (with its uploads, packs and client's details) to another
// office.
#pragma once

#include <string_view>

namespace pelmar41 {

inline constexpr std::string_view kAdminSynopsis =
    "admin migrate | office add NAME [--interval DAYS] | agent add ROLE --office NAME |\n"
    "                   supervisor add ROLE | interlock move SERIAL --office NAME"
    "   [--database URL]";

// argv[0] is "admin"; needs a QCoreApplication (for the settings). Exit 0 when done, 1 when the
// database refused or could not be reached, 2 for a wrong command line.
int RunAdminCommand(int argc, char** argv);

} // namespace pelmar41
