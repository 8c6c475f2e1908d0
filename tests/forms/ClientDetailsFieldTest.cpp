// The client's details go into the fill-in fields the forms have for them, as a cell shows them;
// a field a form lacks is written nowhere on it, and an unknown field keeps its blank line.
#include "reports/forms/ReportRegistry.h"
#include "tests/forms/Expected.h"
#include "tests/forms/FormsTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace pelmar41::test {
namespace {

constexpr char kSerial[] = "P41A00000012345";

// Where each form has a line for a detail, as the paper forms place them.
struct FormFields {
    ReportKind kind;
    std::vector<Expected> (*texts)();
    std::string serialCell;
    std::map<ClientField, std::string> cells;
};

const std::map<ClientField, std::string> kSummaryCells = {
    {ClientField::Driver, "C5"}, {ClientField::Licence, "C6"}, {ClientField::Vehicle, "K6"},
    {ClientField::Fitted, "C8"}, {ClientField::Address, "C9"}, {ClientField::Agent, "F10"},
};

const std::vector<FormFields>& Forms() {
    static const std::vector<FormFields> forms = {
        {ReportKind::Exceptional, &ExceptionalTexts, "C5", {}},
        {ReportKind::Compliance,
         &ComplianceTexts,
         "G6",
         {{ClientField::Driver, "C4"},
          {ClientField::Licence, "C5"},
          {ClientField::Vehicle, "G5"},
          {ClientField::Born, "C6"},
          {ClientField::Fitted, "C7"},
          {ClientField::Address, "C8"}}},
        {ReportKind::Monthly, &MonthlyTexts, "K7", kSummaryCells},
        {ReportKind::Cumulative, &CumulativeTexts, "K7", kSummaryCells},
    };
    return forms;
}

// A value as given and as the cell shows it read back.
struct ValueCase {
    const char* name;
    std::string given;
    std::string shown;
};

const std::vector<ValueCase>& Values() {
    static const std::vector<ValueCase> values = {
        {"plain", "Jane Q. Citizen", "Jane Q. Citizen"},
        {"formula", "=cmd|' /C calc'!A0", "=cmd|' /C calc'!A0"},
        {"escape", "_x000D_ and _x0041_", "_x000D_ and _x0041_"},
        {"controls", std::string("a\x01") + "b\x1B" + "c\x7F", "a\uFFFDb\uFFFDc\x7F"},
        {"lines", "12 Long Road\r\nSuburb\tVIC 3000", "12 Long Road\r\nSuburb\tVIC 3000"},
        {"not UTF-8", "Ren\xE9", "Ren\uFFFD"},
        {"very long", std::string(40000, 'x'), std::string(kClientValueMaxBytes, 'x')},
        // Cut before a character that would not fit whole.
        {"long, cut at a character", std::string(kClientValueMaxBytes - 1, 'a') + "\u00E9",
         std::string(kClientValueMaxBytes - 1, 'a')},
    };
    return values;
}

ReportTables OneMonth() {
    ReportTables tables;
    tables.monthlyCounts[test::Month("2025-03")] = Counts({{"Test fail", 2}});
    return tables;
}

// The form's own texts, with the known details in their fields.
std::map<std::string, std::string>
ExpectedTexts(const FormFields& form, const ClientDetails& client, const std::string& shownValue) {
    std::map<std::string, std::string> texts;
    for (const Expected& cell : form.texts()) {
        texts[cell.cell] = cell.text;
    }
    texts[form.serialCell] = kSerial;
    for (const auto& [field, cell] : form.cells) {
        if (!client[field].empty()) {
            texts[cell] = shownValue;
        }
    }
    return texts;
}

void ExpectForm(const FormFields& form, const ClientDetails& client, const std::string& shown) {
    SCOPED_TRACE(ReportFor(form.kind).menuText);
    const auto built = BuildAndReadBack(form.kind, OneMonth(), "2025-03", kSerial, client);
    const DumpedSheet& sheet = built->Sheet();
    const std::map<std::string, std::string> found = sheet.Texts();
    for (const auto& [cell, text] : ExpectedTexts(form, client, shown)) {
        const auto at = found.find(cell);
        ASSERT_NE(at, found.end()) << cell;
        EXPECT_EQ(at->second, text) << cell;
        EXPECT_EQ(sheet.Cell(cell)->type, "s") << cell << " is not a text cell";
    }
    // The value is in the form's fields and nowhere else.
    std::set<std::string> holding;
    for (const auto& [cell, text] : found) {
        if (text == shown) {
            holding.insert(cell);
        }
    }
    std::set<std::string> fields;
    for (const auto& [field, cell] : form.cells) {
        if (!client[field].empty()) {
            fields.insert(cell);
        }
    }
    EXPECT_EQ(holding, fields);
}

TEST(ClientDetailsFields, EveryKnownDetailGoesIntoItsFieldAsACellShowsIt) {
    for (const ValueCase& value : Values()) {
        SCOPED_TRACE(value.name);
        ClientDetails client;
        for (std::string& field : client.values) {
            field = value.given;
        }
        for (const FormFields& form : Forms()) {
            ExpectForm(form, client, value.shown);
        }
    }
}

TEST(ClientDetailsFields, EachFieldAloneFillsOnlyItsOwnLineAndUnknownOnesStayBlank) {
    for (const ClientFieldInfo& info : kClientFields) {
        SCOPED_TRACE(std::string(info.key));
        ClientDetails client;
        client[info.field] = "only " + std::string(info.key);
        for (const FormFields& form : Forms()) {
            ExpectForm(form, client, client[info.field]);
        }
    }
}

} // namespace
} // namespace pelmar41::test
