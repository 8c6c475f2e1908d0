// The shared PostgreSQL history belongs to its administrator: `pelmar41 admin migrate` makes and
// upgrades its tables, the agents' and supervisors' grants and the row-level security that keeps
// each office to its own interlocks. The agents' programs only check that they can use it.
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace pelmar41 {

// The version of the server's schema this program makes, and the oldest version of the program's
// server schema that can still use what it makes (kept in schema_version.oldest_client).
inline constexpr int kServerSchemaVersion = 6;
inline constexpr int kOldestClientOfServerSchema = 6;

// The group roles every agent and every supervisor is a member of.
inline constexpr char kAgentGroup[] = "pelmar41_agent";
inline constexpr char kSupervisorGroup[] = "pelmar41_supervisor";

// The statements that take a server history from the version `found` to kServerSchemaVersion,
// after the steps it shares with the SQLite history; then the grants and the row-level security,
// made anew every time (so that a table added to the list below gets its office's policies at the
// next `admin migrate`).
std::vector<std::string> ServerSchemaStatements(int found);

// What a program meets on a server history, on the connection named (Qt SQL's): "" when it can
// use it, else the message for the agent. versionFound is set to the version read (0 for none).
std::string CheckServerSchema(const QString& connection, const std::string& where,
                              int& versionFound);

} // namespace pelmar41
