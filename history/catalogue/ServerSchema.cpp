#include "history/catalogue/ServerSchema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace pelmar41 {
namespace {

// A row belongs to an interlock the session may see (the interlocks table's own policies say
// which: its office's for an agent, all for a supervisor). A row written is checked by a function
// that looks again, so that it sees the interlock its own insert's trigger has just claimed. An
// insert with ON CONFLICT is also held to what the statement itself sees: the program claims
// the interlock in a statement before it (HistoryDatabase::ClaimInterlock).
constexpr const char* kOfInterlock = "serial_no IN (SELECT serial_no FROM interlocks)";
constexpr const char* kWrittenOfInterlock = "pelmar41_sees_interlock(serial_no)";

// The tables whose rows belong to an office, and how a row is found to be the office's. A table
// keyed by serial_no (keyedBySerial) also claims its interlock for the agent's office when the
// interlock is new. A table added here gets its grants, its policies, its recorded_by column and
// its triggers at the next `admin migrate`.
struct OfficeTable {
    const char* name;
    const char* visibleWhen;
    bool keyedBySerial;
    const char* writableWhen = nullptr; // nullptr: as visibleWhen
};

constexpr OfficeTable kOfficeTables[] = {
    {"uploads", kOfInterlock, true, kWrittenOfInterlock},
    {"client_details", kOfInterlock, true, kWrittenOfInterlock},
    {"archives", kOfInterlock, true, kWrittenOfInterlock},
    {"service_intervals", kOfInterlock, true, kWrittenOfInterlock},
    {"visit_packs", "archive_path IN (SELECT archive_path FROM uploads)", false},
    {"pack_files", "pack_path IN (SELECT pack_path FROM visit_packs)", false},
    {"integrity_marks",
     "path IN (SELECT archive_path FROM uploads) OR path IN (SELECT pack_path FROM visit_packs)",
     false},
};

// Each server step reaches its version from the one before (after the shared steps 1 to 5).
struct ServerStep {
    int version;
    std::vector<const char*> statements;
};

const std::vector<ServerStep>& ServerSteps() {
    static const std::vector<ServerStep> steps = {
        {6,
         {"ALTER TABLE schema_version ADD COLUMN IF NOT EXISTS oldest_client INTEGER NOT NULL"
          " DEFAULT 0",
          // An office's service interval; none: the program's default.
          "CREATE TABLE offices ("
          " name TEXT PRIMARY KEY,"
          " service_interval_days INTEGER CHECK (service_interval_days > 0))",
          "CREATE TABLE agents ("
          " role_name TEXT PRIMARY KEY,"
          " office TEXT NOT NULL REFERENCES offices (name) ON UPDATE CASCADE)",
          "CREATE TABLE supervisors (role_name TEXT PRIMARY KEY)",
          // The office an interlock belongs to: that of the agent who first recorded it; none
          // for one recorded before there were offices, or by a supervisor or the
          // administrator (seen by supervisors only, until `admin interlock move`).
          "CREATE TABLE interlocks ("
          " serial_no TEXT PRIMARY KEY,"
          " office TEXT REFERENCES offices (name) ON UPDATE CASCADE,"
          " recorded_by TEXT NOT NULL DEFAULT current_user)",
          "CREATE INDEX interlocks_by_office ON interlocks (office)",
          "INSERT INTO interlocks (serial_no)"
          " SELECT serial_no FROM uploads UNION SELECT serial_no FROM client_details",
          // Each upload's archive, its exact bytes, by their SHA-256.
          "CREATE TABLE archives ("
          " sha256 TEXT PRIMARY KEY,"
          " serial_no TEXT NOT NULL,"
          " bytes BYTEA NOT NULL)",
          // Each file of a visit's pack (manifest and signature included), by the pack's folder
          // in the data folder and the file's name there.
          "CREATE TABLE pack_files ("
          " pack_path TEXT NOT NULL,"
          " name TEXT NOT NULL,"
          " sha256 TEXT NOT NULL,"
          " bytes BYTEA NOT NULL,"
          " PRIMARY KEY (pack_path, name))"}},
    };
    return steps;
}

// The functions the policies and triggers use, as the session's role (never its owner's rights).
constexpr const char* kFunctions[] = {
    "CREATE OR REPLACE FUNCTION pelmar41_office() RETURNS TEXT LANGUAGE sql STABLE AS"
    " $$ SELECT office FROM agents WHERE role_name = current_user $$",
    // VOLATILE: looks with a snapshot of its own, after the statement's triggers.
    "CREATE OR REPLACE FUNCTION pelmar41_sees_interlock(serial TEXT) RETURNS boolean"
    " LANGUAGE sql VOLATILE AS"
    " $$ SELECT EXISTS (SELECT 1 FROM interlocks WHERE serial_no = serial) $$",
    "CREATE OR REPLACE FUNCTION pelmar41_claim_interlock() RETURNS trigger"
    " LANGUAGE plpgsql AS $$ BEGIN"
    " INSERT INTO interlocks (serial_no, office) VALUES (NEW.serial_no, pelmar41_office())"
    " ON CONFLICT (serial_no) DO NOTHING; RETURN NEW; END $$",
    // Who made a row is the session's role, whatever the program sends.
    "CREATE OR REPLACE FUNCTION pelmar41_stamp() RETURNS trigger LANGUAGE plpgsql AS"
    " $$ BEGIN NEW.recorded_by := current_user; RETURN NEW; END $$",
};

std::string Text(const char* text) {
    return text;
}

void AddGroupRoles(std::vector<std::string>& statements) {
    for (const char* group : {kAgentGroup, kSupervisorGroup}) {
        statements.push_back(std::string("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE"
                                         " rolname = '") +
                             group + "') THEN CREATE ROLE " + group + " NOLOGIN; END IF; END $$");
    }
    statements.push_back(std::string("GRANT SELECT ON schema_version, offices, agents, supervisors"
                                     " TO ") +
                         kAgentGroup + ", " + kSupervisorGroup);
}

// An agent: its office's rows only, to read and change; a supervisor: every row to read, and to
// change only the rows it made.
void AddPolicies(std::vector<std::string>& statements, const std::string& table,
                 const std::string& agentRows, const std::string& agentWrites) {
    const std::string groups = std::string(kAgentGroup) + ", " + kSupervisorGroup;
    statements.push_back("ALTER TABLE " + table +
                         " ADD COLUMN IF NOT EXISTS recorded_by TEXT NOT NULL"
                         " DEFAULT current_user");
    statements.push_back("GRANT SELECT, INSERT, UPDATE, DELETE ON " + table + " TO " + groups);
    statements.push_back("ALTER TABLE " + table + " ENABLE ROW LEVEL SECURITY");
    const struct {
        const char* name;
        std::string rule;
    } policies[] = {
        {"pelmar41_office_rows", "TO " + std::string(kAgentGroup) + " USING (" + agentRows +
                                     ") WITH CHECK (" + agentWrites + ")"},
        {"pelmar41_supervisor_reads",
         "FOR SELECT TO " + std::string(kSupervisorGroup) + " USING (true)"},
        {"pelmar41_supervisor_own", "TO " + std::string(kSupervisorGroup) +
                                        " USING (recorded_by = current_user)"
                                        " WITH CHECK (recorded_by = current_user)"},
    };
    for (const auto& policy : policies) {
        statements.push_back(Text("DROP POLICY IF EXISTS ") + policy.name + " ON " + table);
        statements.push_back(Text("CREATE POLICY ") + policy.name + " ON " + table + " " +
                             policy.rule);
    }
    statements.push_back("DROP TRIGGER IF EXISTS pelmar41_stamp ON " + table);
    statements.push_back("CREATE TRIGGER pelmar41_stamp BEFORE INSERT ON " + table +
                         " FOR EACH ROW EXECUTE FUNCTION pelmar41_stamp()");
}

} // namespace

std::vector<std::string> ServerSchemaStatements(int found) {
    std::vector<std::string> statements;
    for (const ServerStep& step : ServerSteps()) {
        if (step.version > found) {
            statements.insert(statements.end(), step.statements.begin(), step.statements.end());
        }
    }
    statements.insert(statements.end(), std::begin(kFunctions), std::end(kFunctions));
    AddGroupRoles(statements);
    AddPolicies(statements, "interlocks", "office = pelmar41_office()",
                "office = pelmar41_office()");
    for (const OfficeTable& table : kOfficeTables) {
        AddPolicies(statements, table.name, table.visibleWhen,
                    table.writableWhen != nullptr ? table.writableWhen : table.visibleWhen);
        if (table.keyedBySerial) {
            statements.push_back(Text("DROP TRIGGER IF EXISTS pelmar41_claim ON ") + table.name);
            statements.push_back(Text("CREATE TRIGGER pelmar41_claim BEFORE INSERT ON ") +
                                 table.name +
                                 " FOR EACH ROW EXECUTE FUNCTION pelmar41_claim_interlock()");
        }
    }
    return statements;
}

std::string CheckServerSchema(const QString& connection, const std::string& where,
                              int& versionFound) {
    versionFound = 0;
    const std::string migrate = "the administrator makes it with `pelmar41 admin migrate"
                                " --database " +
                                where + "`";
    QSqlQuery query(QSqlDatabase::database(connection, false));
    // pg_attribute is open to every role: what the schema holds is known before any grant.
    if (!query.exec(QStringLiteral(
            "SELECT to_regclass('schema_version') IS NOT NULL, EXISTS (SELECT 1 FROM pg_attribute"
            " WHERE attrelid = to_regclass('schema_version') AND attname = 'oldest_client'"
            " AND NOT attisdropped)")) ||
        !query.next()) {
        return "the history database " + where +
               " did not answer: " + query.lastError().databaseText().toStdString();
    }
    if (!query.value(0).toBool()) {
        return "the history database " + where + " holds no Pelmar41 history yet: " + migrate;
    }
    if (!query.value(1).toBool()) {
        // Made by the programs themselves before the server had an administrator.
        return "the history database " + where + " has an older schema than this Pelmar41 uses (" +
               std::to_string(kServerSchemaVersion) +
               "); the administrator upgrades it with `pelmar41 admin migrate --database " + where +
               "`";
    }
    if (!query.exec(
            QStringLiteral("SELECT MAX(version), MAX(oldest_client) FROM schema_version")) ||
        !query.next()) {
        QSqlQuery who(QSqlDatabase::database(connection, false));
        const std::string name = who.exec(QStringLiteral("SELECT current_user")) && who.next()
                                     ? who.value(0).toString().toStdString()
                                     : std::string("this role");
        return "the role " + name + " is neither an agent nor a supervisor of the history " +
               "database " + where + ": the administrator adds it with `pelmar41 admin agent add " +
               name + " --office OFFICE --database " + where + "` (" +
               query.lastError().databaseText().toStdString() + ")";
    }
    versionFound = query.value(0).toInt();
    const int oldestClient = query.value(1).toInt();
    if (versionFound < kServerSchemaVersion) {
        return "the history database " + where + " has an older schema (" +
               std::to_string(versionFound) + ") than this Pelmar41 uses (" +
               std::to_string(kServerSchemaVersion) +
               "); the administrator upgrades it with `pelmar41 admin migrate --database " + where +
               "`";
    }
    if (oldestClient > kServerSchemaVersion) {
        return "the history database " + where + " was made by a newer Pelmar41 (schema " +
               std::to_string(versionFound) + ", for programs of schema " +
               std::to_string(oldestClient) + " and later; this one knows schema " +
               std::to_string(kServerSchemaVersion) + "): update Pelmar41 on this computer";
    }
    return {};
}

} // namespace pelmar41
