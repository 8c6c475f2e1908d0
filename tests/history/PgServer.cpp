/*
 * Runs a throwaway PostgreSQL 15 cluster for tests inside a temporary folder. The constructor
 * checks for initdb, makes the folder, and writes the superuser password. When run as root, it
 * hands the folder to nobody. It then runs initdb, writes a pgpass file, points PGPASSFILE at it,
 * and starts the server. If a step fails, setup stops there and leaves a message in m_problem, so
 * callers check problem() first. Shell commands go through Run, and the admin helpers use a
 * short-lived Qt connection that is removed before they return.
 */
#include "tests/history/PgServer.h"

#include "history/catalogue/HistoryDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmar41::test {
namespace {

// initdb and pg_ctl are run from this folder; the constructor checks that initdb exists there
// first.
const std::string kBin = "/usr/lib/postgresql/15/bin/";
// Since listen_addresses is empty, the port only names the Unix socket file in the folder.
constexpr int kPort = 5432;

// Wraps text in single quotes for sh, turning each embedded quote into '\'' (close, escaped quote,
// reopen). For example, it's becomes 'it'\''s'. Run may quote an already quoted command again.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

} // namespace

PgServer::PgServer() {
    if (!std::filesystem::exists(kBin + "initdb")) {
        m_problem = "PostgreSQL 15 is not installed (apt-get install postgresql)";
        return;
    }
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the created folder's path.
    char pattern[] = "/tmp/pelmar41-pg-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        m_problem = "cannot make a temporary folder";
        return;
    }
    m_folder = pattern;
    const std::string pwFile = m_folder + "/pw";
    std::ofstream(pwFile) << m_password << '\n';
    // As root, the folder and password file belong to nobody, so that initdb and the server, run
    // as nobody, can use them.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr || ::chown(m_folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0 ||
            ::chown(pwFile.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            m_problem = "cannot hand the cluster's folder to the user nobody";
            return;
        }
    }
    // Scram-sha-256 makes every connection need a password, which the first PostgreSQL test relies
    // on. The log goes to initdb.log in the folder.
    if (Run(kBin + "initdb -D " + Quote(m_folder + "/data") + " -U pelmar41 --pwfile=" +
            Quote(pwFile) + " -A scram-sha-256 --no-sync -E UTF8 --locale=C >" +
            Quote(m_folder + "/initdb.log") + " 2>&1") != 0) {
        m_problem = "initdb failed (see " + m_folder + "/initdb.log)";
        return;
    }
    // Clients find the password here, as an agent's ~/.pgpass would hold it.
    m_passFile = m_folder + "/pgpass";
    // The pgpass fields are host:port:database:user:password, with wildcards for the first three.
    // Mode 0600 is set because libpq ignores a password file that others can read.
    std::ofstream(m_passFile) << "*:*:*:pelmar41:" << m_password << '\n';
    ::chmod(m_passFile.c_str(), 0600);
    ::setenv("PGPASSFILE", m_passFile.c_str(), 1);
    if (!Start()) {
        m_problem = "the server did not start (see " + m_folder + "/server.log)";
    }
}

// The server is stopped before its folder is deleted. m_folder is empty when setup failed before
// mkdtemp succeeded, and then nothing is removed.
PgServer::~PgServer() {
    Stop();
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

// Returns the exit code, or -1 when the shell did not exit normally, for example when killed by a
// signal.
int PgServer::Run(const std::string& command) const {
    const std::string asUser =
        ::geteuid() == 0 ? "runuser -u nobody -- sh -c " + Quote(command) : command;
    const int status = std::system(asUser.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// -k puts the socket in the folder, listen_addresses='' turns off TCP, and fsync=off speeds up the
// tests.
bool PgServer::Start() {
    if (m_running) {
        return true;
    }
    // -w waits until the server takes connections.
    m_running = Run(kBin + "pg_ctl -D " + Quote(m_folder + "/data") + " -l " +
                    Quote(m_folder + "/server.log") + " -w -o " +
                    Quote("-k " + m_folder + " -c listen_addresses='' -p " + std::to_string(kPort) +
                          " -c fsync=off -c log_min_error_statement=error") +
                    " start >/dev/null") == 0;
    return m_running;
}

bool PgServer::Stop() {
    if (!m_running) {
        return true;
    }
    // If pg_ctl stop fails, m_running stays true, so a later Stop or the destructor tries again.
    m_running =
        Run(kBin + "pg_ctl -D " + Quote(m_folder + "/data") + " -m fast -w stop >/dev/null") != 0;
    return !m_running;
}

// The host parameter names the socket folder. The password comes from PGPASSFILE, not from the
// URL.
std::string PgServer::Url(const std::string& database) const {
    return "postgresql://pelmar41@localhost:" + std::to_string(kPort) + "/" + database +
           "?host=" + m_folder;
}

std::string PgServer::UrlAs(const std::string& role, const std::string& database) const {
    return "postgresql://" + role + "@localhost:" + std::to_string(kPort) + "/" + database +
           "?host=" + m_folder;
}

// Stops at the first error: a failed open skips every statement, and a failing statement skips the
// rest. The query is reset and the connection closed inside the block, so nothing uses the
// connection when removeDatabase runs.
std::string PgServer::Administer(const std::string& database,
                                 const std::vector<std::string>& statements) {
    std::string error;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"),
                                                       QStringLiteral("pelmar41-test-admin"));
        admin.setHostName(QString::fromStdString(m_folder));
        admin.setPort(kPort);
        admin.setUserName(QStringLiteral("pelmar41"));
        admin.setDatabaseName(QString::fromStdString(database));
        if (!admin.open()) {
            error = admin.lastError().text().toStdString();
        }
        QSqlQuery query(admin);
        for (const std::string& statement : statements) {
            if (error.empty() && !query.exec(QString::fromStdString(statement))) {
                error = statement + ": " + query.lastError().text().toStdString();
            }
        }
        query = QSqlQuery();
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pelmar41-test-admin"));
    return error;
}

bool PgServer::SetPassword(const std::string& role, const std::string& password) {
    // Test names and passwords only: letters, digits and '_'.
    if (!Administer("postgres", {"ALTER ROLE " + role + " PASSWORD '" + password + "'"}).empty()) {
        return false;
    }
    // The password line is appended so libpq also finds this role's password.
    std::ofstream(m_passFile, std::ios::app) << "*:*:*:" << role << ':' << password << '\n';
    return true;
}

// The result of CREATE DATABASE is not checked; the URL is returned either way. A failure to make
// the schema is recorded in m_problem.
std::string PgServer::NewDatabase(const std::string& name, bool migrated) {
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"),
                                                       QStringLiteral("pelmar41-test-admin"));
        admin.setHostName(QString::fromStdString(m_folder));
        admin.setPort(kPort);
        admin.setUserName(QStringLiteral("pelmar41"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (admin.open()) {
            QSqlQuery query(admin);
            query.exec(QStringLiteral("CREATE DATABASE ") + QString::fromStdString(name));
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pelmar41-test-admin"));
    if (migrated) {
        const ParsedLocation parsed = ParsePostgresUrl(Url(name));
        const HistoryDatabase schema(*parsed.location, SchemaUse::Administer);
        if (!schema.ok()) {
            m_problem = "the history's schema could not be made: " + schema.error();
        }
    }
    return Url(name);
}

// This function-local static is made on first call and destroyed at program exit, which stops the
// server and removes its folder.
PgServer& PgServer::Shared() {
    static PgServer server;
    return server;
}

} // namespace pelmar41::test
