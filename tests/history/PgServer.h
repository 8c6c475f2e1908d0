// A private PostgreSQL server for tests and benchmarks: a cluster made with initdb in a temporary
// folder, listening only on a Unix socket in that folder, with a password that clients find
// through PGPASSFILE. The server runs as an unprivileged user (nobody) when the tests run as
// root, since PostgreSQL refuses to run as root. Stopped and removed when the object goes.
#pragma once

#include <string>
#include <vector>

namespace pelmar41::test {

class PgServer {
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Empty when the server runs; else why it could not be made or started.
    const std::string& problem() const { return m_problem; }

    bool Start();
    bool Stop();

    // Creates a fresh database, with the history's schema made as its administrator would
    // (`pelmar41 admin migrate`) unless `migrated` is false; returns its URL (the password is not
    // in it).
    std::string NewDatabase(const std::string& name, bool migrated = true);
    // The URL of a database for another role (an agent's), as that agent's computer names it.
    std::string UrlAs(const std::string& role, const std::string& database) const;
    // Gives a role a password and writes it to the password file, as an agent's ~/.pgpass would
    // hold it; false when the server refused.
    bool SetPassword(const std::string& role, const std::string& password);
    // Runs statements as the administrator on a database; "" or the error.
    std::string Administer(const std::string& database, const std::vector<std::string>& statements);
    std::string Url(const std::string& database) const;
    // The password file clients use (PGPASSFILE is set to it for this process).
    const std::string& PassFile() const { return m_passFile; }
    const std::string& Password() const { return m_password; }
    const std::string& SocketFolder() const { return m_folder; }
    // The server's own log (every failing statement is written to it).
    std::string LogFile() const { return m_folder + "/server.log"; }

    // The one server of a test program, made on first use.
    static PgServer& Shared();

private:
    int Run(const std::string& command) const; // as the server's user; the exit code
    std::string m_folder;
    std::string m_passFile;
    std::string m_password = "pelmar41-test-password";
    std::string m_problem;
    bool m_running = false;
};

} // namespace pelmar41::test
