/*
 * Carries out the `pelmar41 admin` command line against a history kept on a PostgreSQL server.
 * RunAdminCommand has Parse turn argv into an AdminRequest, then chooses and opens the database,
 * and for anything but migrate hands over to Act. Act checks the names and runs one transaction
 * through an Administration. Administration wraps a BoundStatements on the database's connection
 * and says each refusal on stderr as it happens. It keeps its notes about roles in m_said, and
 * SayDone prints them only once the transaction has committed. The exit code is 0 when done, 1
 * when the database refused, and 2 for a bad command line or name.
 */
#include "history/catalogue/AdminCommand.h"

#include "history/catalogue/BoundStatements.h"
#include "history/catalogue/HistoryDatabase.h"
#include "history/catalogue/ServerSchema.h"
#include "upload/link/LogFiles.h"
#include "upload/protocol/ShownText.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace pelmar41 {
namespace {

// Holds the positional words in order and each option's value when given; an option given twice
// keeps its last value.
struct AdminRequest {
    std::vector<std::string> words; // "office", "add", "NAME"
    std::optional<std::string> office;
    std::optional<std::string> interval;
    std::optional<std::string> database;
};

void Say(const std::string& message) {
    std::cerr << MessageLines(TerminalUtf8(message));
}

// Fills request from argv[1] onward and returns a message for the first thing wrong, or nullopt
// when the command is whole. An option is written as "--name=value" or as "--name value", so
// "--interval=30" and "--interval 30" both set interval to "30".
std::optional<std::string> Parse(int argc, char** argv, AdminRequest& request) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name.rfind("--", 0) != 0) {
            request.words.push_back(name);
            continue;
        }
        std::optional<std::string> value;
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        std::optional<std::string>* target = name == "--office"     ? &request.office
                                             : name == "--interval" ? &request.interval
                                             : name == "--database" ? &request.database
                                                                    : nullptr;
        // Any other word starting with "--" is refused, so a mistyped option never slips into the
        // positional words.
        if (target == nullptr) {
            return "unknown argument: " + name;
        }
        if (!value) {
            // A trailing option with nothing after it is an error, not an empty value.
            if (i + 1 >= argc) {
                return name + " needs a value";
            }
            value = argv[++i];
        }
        *target = *value;
    }
    // Each command has an exact word count: migrate has one word, the others have three (kind,
    // verb, name). Extra or missing words therefore end in "say what to do".
    const auto& w = request.words;
    const auto is = [&](const char* kind, const char* verb) {
        return w.size() == 3 && w[0] == kind && w[1] == verb;
    };
    const bool migrate = w.size() == 1 && w[0] == "migrate";
    const bool office = is("office", "add");
    const bool agent = is("agent", "add");
    const bool supervisor = is("supervisor", "add");
    const bool move = is("interlock", "move");
    if (!migrate && !office && !agent && !supervisor && !move) {
        return std::string("say what to do");
    }
    // --office is required by exactly agent add and interlock move, and refused with any other
    // command.
    if ((agent || move) != request.office.has_value()) {
        return std::string(request.office ? "--office goes with agent add and interlock move"
                                          : "--office NAME is needed");
    }
    if (request.interval && !office) {
        return std::string("--interval goes with office add");
    }
    if (request.interval) {
        const std::string& days = *request.interval;
        // Allowing at most five digits keeps stoi inside int, and the zero test rejects "0" and
        // "00000", which leaves 1 to 99999.
        if (days.empty() || days.size() > 5 ||
            !std::all_of(days.begin(), days.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(days) == 0) {
            return std::string("--interval is a number of days, 1 to 99999");
        }
    }
    return std::nullopt;
}

// A role's or an office's name: what PostgreSQL takes as a name (at most 63 bytes), with no
// control character. It is quoted by the server wherever it stands in a statement.
std::optional<std::string> NameProblem(const std::string& what, const std::string& name) {
    if (name.empty() || name.size() > 63) {
        return what + " must be 1 to 63 bytes long";
    }
    if (HoldsAsciiControl(name)) {
        return what + " holds a control character";
    }
    return std::nullopt;
}

// Runs one command's statements on the history's connection. Each failure is said at once, with
// m_where naming the database, so Act only reads true or false back.
class Administration {
public:
    Administration(HistoryDatabase& db, std::string where)
        : m_db(db), m_bound(db.connectionName(), true), m_where(std::move(where)) {}

    // Runs statements in one transaction; false (said) when one failed.
    template <typename Work> bool InTransaction(Work work) {
        if (!m_bound.Run("BEGIN", {})) {
            return Failed();
        }
        // The work has already said why it failed (through Run, Failed or OfficeExists), so the
        // rollback's own outcome is not reported.
        if (!work()) {
            static_cast<void>(m_bound.Run("ROLLBACK", {}));
            return false;
        }
        // A failed COMMIT is said and counts as a failure of the whole transaction.
        return m_bound.Run("COMMIT", {}) || Failed();
    }

    // Like m_bound.Run, but a refusal is said here, so callers only need to test the optional.
    std::optional<BoundRows> Run(std::string_view statement,
                                 std::initializer_list<std::string_view> values) {
        auto rows = m_bound.Run(statement, values);
        if (!rows) {
            Failed();
        }
        return rows;
    }

    // A statement the server wrote with format('%I') around a name: run as it is (no value is
    // bound into it, and no "?" in a quoted name is taken for one).
    bool RunMade(const std::string& formatCall, std::string_view name) {
        // The server builds the statement with the name quoted by %I. The SELECT returns one row
        // whose single value is the finished CREATE ROLE or GRANT text.
        const auto made = Run("SELECT " + formatCall, {name});
        if (!made || made->empty() || made->front().empty()) {
            return false;
        }
        // Uses the same connection name as m_bound, so the made statement runs inside the
        // transaction begun through it.
        QSqlQuery query(QSqlDatabase::database(m_db.connectionName(), false));
        if (!query.exec(QString::fromStdString(made->front().front()))) {
            Say("the history database " + m_where +
                " refused: " + query.lastError().databaseText().toStdString());
            return false;
        }
        return true;
    }

    // Makes the role (able to log in, without a password) when it does not exist, and puts it in
    // the group. Says which.
    bool RoleInGroup(const std::string& role, const char* group) {
        const auto exists = Run("SELECT 1 FROM pg_roles WHERE rolname = ?", {role});
        if (!exists) {
            return false;
        }
        // No row from pg_roles means the role is missing and has to be made.
        if (exists->empty()) {
            if (!RunMade("format('CREATE ROLE %I LOGIN', ?::text)", role)) {
                return false;
            }
            // Notes wait in m_said, so they are shown only after the transaction has committed.
            m_said.push_back("the role " + role +
                             " is made, able to log in without a password yet: give it one with "
                             "ALTER ROLE ... PASSWORD (psql's \\password) or a client certificate");
        } else {
            m_said.push_back("the role " + role + " exists and is used as it is");
        }
        // The grant runs whether the role was just made or already existed. The group text is
        // written into the format string as it is, while the role is quoted by %I.
        return RunMade(std::string("format('GRANT ") + group + " TO %I', ?::text)", role);
    }

    // Returns true only when the offices row is there. A missing office is said together with the
    // command that adds it, while a refused query was already said by Run.
    bool OfficeExists(const std::string& office) {
        const auto found = Run("SELECT 1 FROM offices WHERE name = ?", {office});
        if (found && found->empty()) {
            Say("the history database " + m_where + " has no office " + office +
                ": add it with `pelmar41 admin office add " + office + " --database " + m_where +
                "`");
        }
        return found && !found->empty();
    }

    void SayDone(const std::string& line) {
        for (const std::string& said : m_said) {
            Say(said);
        }
        Say(line);
    }

private:
    bool Failed() {
        Say("the history database " + m_where + " refused: " + m_bound.error());
        return false;
    }

    HistoryDatabase& m_db;
    BoundStatements m_bound;
    std::string m_where;
    std::vector<std::string> m_said;
};

// Precondition: Parse accepted the request and it is not migrate, so words holds three entries.
// Act returns 2 before touching the database when a name fails NameProblem.
int Act(const AdminRequest& request, HistoryDatabase& db, const std::string& where) {
    Administration admin(db, where);
    const std::string& kind = request.words[0];
    const std::string& name = request.words[2];
    if (const auto problem =
            NameProblem(kind == "office" ? "the office's name" : "the name", name)) {
        Say(*problem);
        return 2;
    }
    if (request.office) {
        if (const auto problem = NameProblem("the office's name", *request.office)) {
            Say(*problem);
            return 2;
        }
    }
    bool done = false;
    // Re-adding an office overwrites its interval. Without --interval the empty string passes
    // through NULLIF to NULL, so any interval it had is cleared.
    if (kind == "office") {
        done = admin.InTransaction([&] {
            return admin
                .Run("INSERT INTO offices (name, service_interval_days)"
                     " VALUES (?, NULLIF(?, '')::integer) ON CONFLICT (name)"
                     " DO UPDATE SET service_interval_days = excluded.service_interval_days",
                     {name, request.interval.value_or("")})
                .has_value();
        });
        if (done) {
            admin.SayDone("the office " + name + " is in the history " + where +
                          (request.interval ? " (service interval " + *request.interval + " days)"
                                            : std::string()));
        }
    } else if (kind == "agent") {
        // The office is checked first, so no role is made for an unknown office. An agent who
        // already exists is moved to the given office.
        done = admin.InTransaction([&] {
            return admin.OfficeExists(*request.office) && admin.RoleInGroup(name, kAgentGroup) &&
                   admin
                       .Run("INSERT INTO agents (role_name, office) VALUES (?, ?)"
                            " ON CONFLICT (role_name) DO UPDATE SET office = excluded.office",
                            {name, *request.office})
                       .has_value();
        });
        if (done) {
            admin.SayDone("the agent " + name + " works for the office " + *request.office);
        }
    } else if (kind == "supervisor") {
        // Adding a supervisor twice leaves the row as it is, though the grant is still run again.
        done = admin.InTransaction([&] {
            return admin.RoleInGroup(name, kSupervisorGroup) &&
                   admin
                       .Run("INSERT INTO supervisors (role_name) VALUES (?)"
                            " ON CONFLICT (role_name) DO NOTHING",
                            {name})
                       .has_value();
        });
        if (done) {
            admin.SayDone("the supervisor " + name + " sees every office's interlocks");
        }
    } else {
        // Only interlock move is left after Parse. It inserts the serial, or points an existing
        // one at the new office.
        done = admin.InTransaction([&] {
            return admin.OfficeExists(*request.office) &&
                   admin
                       .Run("INSERT INTO interlocks (serial_no, office) VALUES (?, ?)"
                            " ON CONFLICT (serial_no) DO UPDATE SET office = excluded.office",
                            {name, *request.office})
                       .has_value();
        });
        if (done) {
            admin.SayDone("the interlock " + name + " belongs to the office " + *request.office);
        }
    }
    return done ? 0 : 1;
}

} // namespace

int RunAdminCommand(int argc, char** argv) {
    AdminRequest request;
    if (const auto error = Parse(argc, argv, request)) {
        Say(*error);
        std::cerr << MessageLines("usage: pelmar41 " + std::string(kAdminSynopsis));
        return 2;
    }
    // chosen holds either a location or a message saying why none could be chosen.
    const auto chosen = ChooseHistoryLocation(DataFolder(), request.database);
    const auto* location = std::get_if<HistoryLocation>(&chosen);
    // Only a PostgreSQL location goes on; a missing location or a history on this computer ends
    // with code 2.
    if (location == nullptr || !std::holds_alternative<PostgresLocation>(*location)) {
        if (location == nullptr) {
            Say(std::get<std::string>(chosen));
            return 2;
        }
        Say("pelmar41 admin is for a history on a PostgreSQL server (--database "
            "postgresql://...); the history of this computer, " +
            Describe(*location) + ", needs no administrator");
        return 2;
    }
    const bool migrate = request.words[0] == "migrate";
    // For migrate nothing runs beyond opening the database with SchemaUse::Administer and
    // reporting the schema version it then has.
    HistoryDatabase db(*location, migrate ? SchemaUse::Administer : SchemaUse::Work);
    if (!db.ok()) {
        Say(db.error());
        return 1;
    }
    if (migrate) {
        Say("the history database " + Describe(*location) + " has schema " +
            std::to_string(db.schemaVersion()) + ", with its grants and policies");
        return 0;
    }
    return Act(request, db, Describe(*location));
}

} // namespace pelmar41
