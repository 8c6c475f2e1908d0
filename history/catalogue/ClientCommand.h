// `pelmar41 client`: the client's details of one interlock in the history's database, set field
// by field, shown, or forgotten (the uploads stay).
#pragma once

#include <string>
#include <string_view>

namespace pelmar41 {

// The synopsis with the field names, for `pelmar41 --help` and `pelmar41 client --help`.
const std::string& ClientSynopsis();

// argv[0] is "client"; needs a QCoreApplication (for the settings). Returns the exit code: 0 when
// done, 1 when the database could not be read or written or the history knows no such interlock
// (for --set: unless --new is given), 2 on a usage error (an unknown field, a malformed serial
// number, a value too long, a date that is none or not plausible).
int RunClientCommand(int argc, char** argv);

} // namespace pelmar41
