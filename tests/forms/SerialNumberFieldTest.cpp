// Each form names the interlock it was made for in its "Interlock ID S/N:" field; the other
// fill-in fields stay blank for the agent.
#include "reports/forms/ReportRegistry.h"
#include "tests/forms/Expected.h"
#include "tests/forms/FormsTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace pelmar41::test {
namespace {

constexpr char kSerial[] = "P41A00000012345";

struct FormCase {
    ReportKind kind;
    std::vector<Expected> (*texts)();
    const char* serialCell;
};

TEST(SerialNumberField, EveryFormNamesItsInterlockAndLeavesTheOtherFieldsBlank) {
    const FormCase cases[] = {
        {ReportKind::Exceptional, &ExceptionalTexts, "C5"},
        {ReportKind::Compliance, &ComplianceTexts, "G6"},
        {ReportKind::Monthly, &MonthlyTexts, "K7"},
        {ReportKind::Cumulative, &CumulativeTexts, "K7"},
    };
    ReportTables tables;
    tables.monthlyCounts[Month("2025-03")] = Counts();
    for (const FormCase& form : cases) {
        SCOPED_TRACE(ReportFor(form.kind).menuText);
        for (const std::string& serial : {std::string(kSerial), std::string()}) {
            const auto built = BuildAndReadBack(form.kind, tables, "2025-03", serial);
            std::vector<Expected> expected = form.texts();
            const auto field =
                std::find_if(expected.begin(), expected.end(),
                             [&form](const Expected& e) { return e.cell == form.serialCell; });
            ASSERT_NE(field, expected.end());
            // Without a serial number the field keeps its blank line to write on.
            if (!serial.empty()) {
                field->text = serial;
            }
            const std::map<std::string, std::string> found = built->Sheet().Texts();
            for (const Expected& cell : expected) {
                const auto at = found.find(cell.cell);
                ASSERT_NE(at, found.end()) << cell.cell;
                EXPECT_EQ(at->second, cell.text) << cell.cell;
            }
        }
    }
}

} // namespace
} // namespace pelmar41::test
