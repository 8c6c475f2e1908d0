// The history's part of a service visit after its upload, as the program makes it: the upload
// recorded (with the comparison), its previous upload and the last pack looked up, the client's
// details read and kept, the log compared with the catalogue (the review), the pack recorded.
// Shared by the test that a visit opens one connection and the benchmark that counts its round
// trips.
#pragma once

#include "history/catalogue/HistoryLocation.h"

#include <filesystem>
#include <string>

namespace pelmar41::test {

class DataFolderFixture;

// Writes the archive of an upload `minute` minutes into the fixture's day for serialNo (one more
// record than the upload before), then runs the visit's history steps over location. Returns what
// failed ("" when every step worked).
std::string RunVisitHistorySteps(const HistoryLocation& location, DataFolderFixture& folder,
                                 const std::string& serialNo, int minute);

} // namespace pelmar41::test
