/*
 * Turns the catalogue's configured location into a HistoryLocation. ChooseHistoryLocation takes
 * the first URL it finds: the argument, then the URL that UseHistoryDatabaseForThisRun stored,
 * then the History/Database setting. It falls back to history.sqlite in the data folder when the
 * chosen text is empty. ParsePostgresUrl refuses passwords, unlisted options and values with
 * characters outside a small set, and IsLocalHost decides whether sslmode=require is added. A
 * mutex guards the stored URL, so it can be set and read on different threads.
 */
#include "history/catalogue/HistoryLocation.h"

#include <QSettings>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

namespace pelmar41 {
namespace {

// libpq options a URL may set. Host and port come from the URL itself ("host" in the query names
// a socket folder, as libpq allows).
constexpr std::array kAllowedOptions = {"host",
                                        "sslmode",
                                        "sslrootcert",
                                        "sslcert",
                                        "sslkey",
                                        "sslcrl",
                                        "connect_timeout",
                                        "application_name",
                                        "target_session_attrs",
                                        "sslcompression"};

// Empty values are refused, and only letters, digits and _-./: pass, so no space, quote or '='
// reaches the connection options.
bool SafeOptionValue(const std::string& value) {
    return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.' || c == '/' || c == ':';
    });
}

// A literal IPv4 address of the loopback network 127.0.0.0/8, written as four decimal numbers.
bool IsLoopbackIpv4(std::string_view host) {
    int parts = 0;
    int first = -1;
    while (!host.empty()) {
        // With no dot, find gives npos and min clamps it to the size, so the last part is the rest
        // of the text.
        const std::size_t end = std::min(host.find('.'), host.size());
        const std::string_view part = host.substr(0, end);
        // Each part has one to three digits, so stoi below cannot throw or overflow.
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
        const int value = std::stoi(std::string(part));
        if (value > 255) {
            return false;
        }
        first = parts == 0 ? value : first;
        ++parts;
        if (end == host.size()) {
            break;
        }
        host.remove_prefix(end + 1);
        if (host.empty()) {
            return false; // "127.0.0.1." ends with a dot
        }
    }
    return parts == 4 && first == 127;
}

} // namespace

std::string Describe(const HistoryLocation& location) {
    if (const auto* sqlite = std::get_if<SqliteLocation>(&location)) {
        return sqlite->file.string();
    }
    return std::get<PostgresLocation>(location).display;
}

bool IsLocalHost(const std::string& host) {
    if (host.empty()) {
        // libpq's default: PGHOST when set, else its socket folder.
        const char* fromEnvironment = std::getenv("PGHOST");
        // An unset or empty PGHOST means libpq's socket folder. A value starting with '/' and
        // holding no comma is a single socket folder. Host names and comma lists count as not
        // local.
        return fromEnvironment == nullptr || *fromEnvironment == '\0' ||
               (*fromEnvironment == '/' && std::strchr(fromEnvironment, ',') == nullptr);
    }
    // A socket folder, the name localhost, or a literal loopback address: nothing that a name
    // server answers for ("127.history.example.net" is a name like any other).
    return host.front() == '/' || host == "localhost" || host == "::1" || IsLoopbackIpv4(host);
}

ParsedLocation ParsePostgresUrl(const std::string& text) {
    ParsedLocation parsed;
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() ||
        (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres"))) {
        parsed.error = "the history database must be given as postgresql://user@host:port/dbname";
        return parsed;
    }
    if (!url.password().isEmpty()) {
        parsed.error = "the history database address must not hold a password: libpq reads it "
                       "from ~/.pgpass or the file that PGPASSFILE names";
        return parsed;
    }
    PostgresLocation location;
    location.user = url.userName().toStdString();
    location.host = url.host().toStdString();
    // The -1 given for a URL without a port matches PostgresLocation's "libpq default".
    location.port = url.port(-1);
    QString path = url.path();
    // Only the leading slash is removed; any slash left means extra path segments and is refused
    // below.
    if (path.startsWith(QLatin1Char('/'))) {
        path.remove(0, 1);
    }
    location.database = path.toStdString();
    if (location.database.empty() || path.contains(QLatin1Char('/'))) {
        parsed.error =
            "the history database address names no database (postgresql://user@host/dbname)";
        return parsed;
    }
    const QUrlQuery query(url);
    // Values are checked after percent-decoding, so "%27" is judged as the quote it stands for and
    // refused.
    for (const auto& [keyText, valueText] : query.queryItems(QUrl::FullyDecoded)) {
        const std::string key = keyText.toStdString();
        const std::string value = valueText.toStdString();
        if (std::find(kAllowedOptions.begin(), kAllowedOptions.end(), key) ==
            kAllowedOptions.end()) {
            parsed.error = "the history database address has an option that is not allowed: " + key;
            return parsed;
        }
        if (!SafeOptionValue(value)) {
            parsed.error =
                "the history database address has a value that is not allowed for " + key;
            return parsed;
        }
        if (key == "host") {
            // SafeOptionValue has refused empty values, so front() has a character. A later host=
            // replaces an earlier one and the URL's own host.
            if (value.front() != '/') {
                parsed.error = "host= in the history database address must name a socket folder";
                return parsed;
            }
            location.host = value;
        } else {
            location.options[key] = value;
        }
    }
    if (!IsLocalHost(location.host) && !location.options.contains("sslmode")) {
        location.options["sslmode"] = "require";
    }
    // The text can hold no password, since one was refused above.
    location.display = text;
    parsed.location = std::move(location);
    return parsed;
}

namespace {

std::mutex s_thisRunLock;
std::optional<std::string> s_thisRunsDatabase;

std::optional<std::string> ThisRunsDatabase() {
    const std::lock_guard lock(s_thisRunLock);
    return s_thisRunsDatabase;
}

} // namespace

void UseHistoryDatabaseForThisRun(const std::string& url) {
    const std::lock_guard lock(s_thisRunLock);
    s_thisRunsDatabase = url;
}

std::variant<HistoryLocation, std::string>
ChooseHistoryLocation(const std::filesystem::path& dataFolder,
                      const std::optional<std::string>& url) {
    // A given but empty url still wins. It selects the SQLite file without reading the setting,
    // and the same holds for an empty URL stored for this run.
    const std::optional<std::string> given = url ? url : ThisRunsDatabase();
    std::string chosen = given.value_or(std::string());
    if (!given) {
        chosen = QSettings().value(QStringLiteral("History/Database")).toString().toStdString();
    }
    if (chosen.empty()) {
        // For example, dataFolder /data gives /data/history.sqlite with the default 5000 ms busy
        // timeout.
        return HistoryLocation(SqliteLocation{dataFolder / "history.sqlite"});
    }
    ParsedLocation parsed = ParsePostgresUrl(chosen);
    if (!parsed.location) {
        // The refusal reason is returned as the variant's string alternative.
        return parsed.error;
    }
    return HistoryLocation(std::move(*parsed.location));
}

} // namespace pelmar41
