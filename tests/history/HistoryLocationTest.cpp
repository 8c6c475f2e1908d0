// Where the catalogue is: the PostgreSQL URL as read, with TLS to another machine and no password.
#include "history/catalogue/HistoryLocation.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <unistd.h>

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

// Which connections get TLS: every one that does not stay on this machine. Only a socket folder,
// the name localhost and a literal loopback address stay; a name that merely begins like one
// is resolved by a name server and may be any machine.
struct TlsCase {
    const char* name;
    const char* url;
    bool tls;
};

// A case by its name, in a failure and in the list of tests.
void PrintTo(const TlsCase& c, std::ostream* out) {
    *out << c.name;
}

class TlsRule : public ::testing::TestWithParam<TlsCase> {};

TEST_P(TlsRule, RemoteHostsAreReachedOverTls) {
    const ParsedLocation parsed = ParsePostgresUrl(GetParam().url);
    ASSERT_TRUE(parsed.location) << parsed.error;
    const auto sslmode = parsed.location->options.find("sslmode");
    const std::string mode = sslmode == parsed.location->options.end() ? "" : sslmode->second;
    EXPECT_EQ(mode, GetParam().tls ? "require" : "");
}

const TlsCase kTlsCases[] = {
    {"SocketFolder", "postgresql://a@x/h?host=/run/postgresql", false},
    {"Localhost", "postgresql://a@localhost/h", false},
    {"Loopback", "postgresql://a@127.0.0.1/h", false},
    {"OtherLoopbackAddress", "postgresql://a@127.1.2.3:5433/h", false},
    {"Ipv6Loopback", "postgresql://a@[::1]/h", false},
    {"NameBeginningWith127", "postgresql://a@127.history.example.net/h", true},
    {"NameLikeAnAddress", "postgresql://a@127.0.0.1.example.net/h", true},
    {"AddressOutOfRange", "postgresql://a@127.0.0.256/h", true},
    // Read as 127.0.0.1, as libpq's resolver reads it too.
    {"ShortAddressForm", "postgresql://a@127.1/h", false},
    {"LocalhostSubdomain", "postgresql://a@localhost.example.net/h", true},
    {"PrivateAddress", "postgresql://a@10.0.0.7/h", true},
    {"Ipv6Address", "postgresql://a@[2001:db8::1]/h", true},
    {"RemoteName", "postgresql://a@history.example.net/h", true},
};

INSTANTIATE_TEST_SUITE_P(Hosts, TlsRule, ::testing::ValuesIn(kTlsCases),
                         [](const ::testing::TestParamInfo<TlsCase>& param) {
                             return std::string(param.param.name);
                         });

// This machine's own name is a name like any other: a name server answers for it.
TEST(TlsRuleByName, ThisMachinesNameGetsTls) {
    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    if (std::string(name).empty() || std::string(name) == "localhost") {
        GTEST_SKIP() << "this machine is called localhost";
    }
    const ParsedLocation parsed = ParsePostgresUrl(std::string("postgresql://a@") + name + "/h");
    ASSERT_TRUE(parsed.location) << parsed.error;
    EXPECT_EQ(parsed.location->options.count("sslmode"), 1u);
}

} // namespace
} // namespace pelmar41
