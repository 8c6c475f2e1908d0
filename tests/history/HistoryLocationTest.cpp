// Where the catalogue is: the PostgreSQL URL as read, with TLS to another machine and no password.
#include "history/catalogue/HistoryLocation.h"

#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

TEST(HistoryLocation, PostgresUrls) {
    struct Case {
        const char* url;
        const char* error; // part of the refusal; "" when the URL is taken
        const char* host;
        int port;
        const char* database;
        const char* sslmode; // "" when none is set
    };
    const Case cases[] = {
        {"postgresql://agent@db.example.net:5433/history", "", "db.example.net", 5433, "history",
         "require"},
        {"postgresql://agent@db.example.net/history?sslmode=verify-full", "", "db.example.net", -1,
         "history", "verify-full"},
        {"postgresql://agent@db.example.net/history?sslmode=disable", "", "db.example.net", -1,
         "history", "disable"},
        {"postgresql://agent@localhost/history", "", "localhost", -1, "history", ""},
        {"postgresql://agent@127.0.0.1:5432/history", "", "127.0.0.1", 5432, "history", ""},
        {"postgres://agent@[::1]/history", "", "::1", -1, "history", ""},
        {"postgresql://agent@localhost/history?host=/run/postgresql", "", "/run/postgresql", -1,
         "history", ""},
        {"postgresql://agent:secret@db.example.net/history", "must not hold a password", "", 0, "",
         ""},
        {"postgresql://agent@db.example.net/", "names no database", "", 0, "", ""},
        {"mysql://agent@db/history", "postgresql://user@host:port/dbname", "", 0, "", ""},
        {"postgresql://agent@db/history?password=secret", "not allowed: password", "", 0, "", ""},
        {"postgresql://agent@db/history?sslmode=require%20password%3Dx",
         "value that is not allowed", "", 0, "", ""},
        {"postgresql://agent@db/history?host=evil.example.net", "must name a socket folder", "", 0,
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const ParsedLocation parsed = ParsePostgresUrl(c.url);
        if (*c.error != '\0') {
            EXPECT_FALSE(parsed.location);
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
            EXPECT_EQ(parsed.error.find("secret"), std::string::npos);
            continue;
        }
        ASSERT_TRUE(parsed.location) << parsed.error;
        EXPECT_EQ(parsed.location->host, c.host);
        EXPECT_EQ(parsed.location->port, c.port);
        EXPECT_EQ(parsed.location->database, c.database);
        EXPECT_EQ(parsed.location->user, "agent");
        const auto sslmode = parsed.location->options.find("sslmode");
        EXPECT_EQ(sslmode == parsed.location->options.end() ? "" : sslmode->second, c.sslmode);
    }
}

} // namespace
} // namespace pelmar41
