// The history's connections: one per thread that keeps one, opened on first use and used again by
// every later operation of that thread on the same catalogue, so that a visit opens the database
// and checks its schema once instead of once per operation.
#pragma once

#include "history/catalogue/HistoryDatabase.h"
#include "history/catalogue/HistoryLocation.h"

#include <memory>

namespace pelmar41 {

struct HistoryConnection {
    std::shared_ptr<HistoryDatabase> db; // ok() or not, as a new one would be
    bool opened = false; // made for this call: its notice (a damaged file set aside) is new
};

// The database of location for this thread. The one kept from before is given again when it is
// the same catalogue, has failed at nothing since, still answers (PostgreSQL) and is still the
// same file as this connection left it (SQLite: a catalogue deleted, set aside, written over or
// cut short by another program is opened anew, and checked). Otherwise a new one is
// opened, and kept when this thread keeps one: the application's thread (closed when the
// application goes) and the history's thread (HistoryThread, closed when it ends). Any other
// thread gets a connection of its own for each call.
[[nodiscard]] HistoryConnection ConnectToHistory(const HistoryLocation& location);

// Closes the connection this thread keeps (nothing when it keeps none).
void CloseHistoryConnection();

} // namespace pelmar41
