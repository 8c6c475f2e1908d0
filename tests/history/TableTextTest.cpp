// The history's tables as CSV and as columns: UTF-8 from the database kept as it is (not taken
// for Latin-1), quotes, commas and line breaks quoted, a formula-like cell defused, escapes shown
// by the terminal rule.
#include "history/catalogue/TableText.h"

#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

TEST(TableText, CsvKeepsUtf8AndQuotesAndDefusesWhatASpreadsheetWouldRun) {
    const TextRows table{{"Serial number", "Driver"},
                         {{"Z1", "Zoë Ärger"},
                          {"Z2", "O'Brien, \"Tom\""},
                          {"Z3", "=HYPERLINK(\"http://x\")"},
                          {"Z4", "two\nlines"},
                          {"Z5"}}};
    EXPECT_EQ(CsvText(table), "Serial number,Driver\r\n"
                              "Z1,Zoë Ärger\r\n"
                              "Z2,\"O'Brien, \"\"Tom\"\"\"\r\n"
                              "Z3,\"'=HYPERLINK(\"\"http://x\"\")\"\r\n"
                              "Z4,\"two\nlines\"\r\n"
                              "Z5,\r\n");
}

TEST(TableText, ColumnsAreAsWideAsTheirWidestCellAndShowEscapes) {
    const TextRows table{{"Serial", "Driver"}, {{"LONGSERIAL1", "Bea"}, {"S2", "a\x1b[2Jb"}}};
    EXPECT_EQ(ColumnText(table), "Serial       Driver\n"
                                 "LONGSERIAL1  Bea\n"
                                 "S2           a\\x1b[2Jb\n");
}

} // namespace
} // namespace pelmar41
