// Builds a report from small tables through the report frame, exports it and reads the .xlsx
// back with openpyxl; checks shared by the report tests.
#pragma once

#include "reports/forms/ReportRegistry.h"
#include "tests/TableKeys.h"
#include "tests/engine/RecordingReportUi.h"
#include "tests/engine/XlsxDump.h"
#include "tests/forms/Expected.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmar41::test {

// All eleven events at 0, then the given counts under their labels.
inline EventCounts Counts(std::initializer_list<std::pair<std::string_view, int>> given = {}) {
    return CountsOf(given);
}

struct BuiltReport {
    ReportOutcome outcome = ReportOutcome::Failed;
    RecordingReportUi ui;
    DumpedWorkbook book;
    // The report's sheet (the first), or an empty one when nothing was read.
    const DumpedSheet& Sheet() const;
};

// Builds the report with the templates beside the test executable, exports it and reads it back.
// The month question is answered with `month` (default: the last month offered); serialNo is the
// interlock's whose log the tables come from, client what is known of its client.
std::unique_ptr<BuiltReport> BuildAndReadBack(ReportKind kind, const ReportTables& tables,
                                              std::optional<std::string> month = {},
                                              std::string serialNo = {},
                                              const ClientDetails& client = {});

// The cells holding a text are exactly the expected ones, with exactly those texts.
void ExpectTextsExactly(const DumpedSheet& sheet, const std::vector<Expected>& expected);

// The merged blocks are exactly these; the fill-in blocks print as a line along their bottom
// edge; no block carries an underline.
void ExpectBlocks(const DumpedSheet& sheet, const std::vector<ExpectedBlock>& blocks);

// Every cell of the block has "Times New Roman" in the size and weight.
void ExpectFont(const DumpedSheet& sheet, const std::string& block, bool bold, double size);

// Every cell of first:last has its own thin box; the cells right of and below it have none on
// their far sides (the grid ends there).
void ExpectGrid(const DumpedSheet& sheet, const std::string& first, const std::string& last);

// The used area's base format: wrapped, left aligned, vertically centred.
void ExpectUsedAreaFormat(const DumpedSheet& sheet, const std::string& block);

// "A1" .. "Q20" names of a block, by rows then columns.
std::vector<std::string> CellsOf(const std::string& block);

} // namespace pelmar41::test
