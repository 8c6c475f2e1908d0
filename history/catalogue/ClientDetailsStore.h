// The client's details of each interlock in the history's database: loaded for the forms and the
// visit, saved from the window and `pelmar41 client`, and forgotten without touching the uploads.
// Messages name the database and the interlock, never a detail.
#pragma once

#include "history/catalogue/HistoryLocation.h"
#include "reports/engine/ClientDetails.h"

#include <filesystem>
#include <optional>
#include <string>

namespace pelmar41 {

struct ClientDetailsRead {
    std::optional<ClientDetails> details; // nothing when the database could not be read
    std::string error;                    // why, in plain words
};

// An interlock is named by its serial number as the catalogue holds it: the spaces that fill up
// a log's serial number field are not part of it.

// The interlock's details (empty when none are kept). Reading makes no database: a SQLite file
// that does not exist gives empty details and is not created.
ClientDetailsRead LoadClientDetails(const HistoryLocation& location, const std::string& serialNo);

// Keeps exactly the known fields of the details (all empty: forgets them). "" when done, else
// why not. A value longer than kClientValueMaxBytes is refused.
std::string SaveClientDetails(const HistoryLocation& location, const std::string& serialNo,
                              const ClientDetails& details);

// Keeps what changed from `before` (the details as they were read) to `details`, field by field
// in one transaction; the other fields stay as they are now, so that saves of different fields
// at once all stay. A field that another program changed since `before` was read (to something
// else than this save gives it) refuses the save: "" when done, else why not, and nothing is kept.
std::string SaveClientDetails(const HistoryLocation& location, const std::string& serialNo,
                              const ClientDetails& before, const ClientDetails& details);

// Forgets the interlock's details; its uploads stay. "" when done, else why not.
std::string DeleteClientDetails(const HistoryLocation& location, const std::string& serialNo);

// The details kept in the history of the data folder (its setting History/Database, else its
// history.sqlite): what the forms are filled with. Needs a QCoreApplication for the settings.
ClientDetailsRead ClientDetailsFromHistory(const std::filesystem::path& dataFolder,
                                           const std::string& serialNo);

// Why a value cannot be kept (too long, not valid UTF-8, a NUL byte), or nothing; the message does
// not repeat the value.
std::optional<std::string> ClientValueProblem(ClientField field, const std::string& value);

} // namespace pelmar41
