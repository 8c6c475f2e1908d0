// What the tests of the client's details store build on: details made from a few fields, printed
// by field name in failures, and a fresh catalogue on either database.
#pragma once

#include "history/catalogue/ClientDetailsStore.h"
#include "tests/history/HistoryBackends.h"
#include "tests/history/HistoryFixture.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace pelmar41 {

// Failures show the fields by name.
inline void PrintTo(const ClientDetails& details, std::ostream* out) {
    for (const ClientFieldInfo& info : kClientFields) {
        *out << info.key << "=\"" << details[info.field] << "\" ";
    }
}

namespace test {

inline ClientDetails Details(std::initializer_list<std::pair<ClientField, std::string>> given) {
    ClientDetails details;
    for (const auto& [field, value] : given) {
        details[field] = value;
    }
    return details;
}

class ClientStoreFixture : public ::testing::TestWithParam<Backend> {
protected:
    HistoryLocation Location() {
        if (!m_location) {
            m_location = FreshLocation(GetParam(), m_folder.Path());
        }
        return *m_location;
    }
    ClientDetails Load(const std::string& serialNo) {
        const ClientDetailsRead read = LoadClientDetails(Location(), serialNo);
        EXPECT_TRUE(read.details) << read.error;
        return read.details.value_or(ClientDetails{});
    }
    DataFolderFixture m_folder;
    std::optional<HistoryLocation> m_location;
};

} // namespace test
} // namespace pelmar41
