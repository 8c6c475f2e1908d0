// The Exceptional Interlock Events report: the title block, the serial-number field, the four
// column headings and one row per exceptional event.
#include "reports/forms/FormTables.h"
#include "reports/forms/ReportForms.h"
#include "upload/protocol/DateText.h"

#include <array>
#include <string>

namespace pelmar41::forms {
namespace {

// The serial-number field (C5:G5) gets its underline with the fonts, not at its merge.
constexpr std::array kMerges = {
    FormMerge{"A1", "E1"}, FormMerge{"A2", "E2"}, FormMerge{"A3", "E3"},
    FormMerge{"G1", "J3"}, FormMerge{"A5", "B5"}, FormMerge{"C5", "G5"},
};

constexpr std::array kTexts = {
    FormText{"A1", kProgramTitle},
    FormText{"G1", kProviderLines},
    FormText{"A2", "Exceptional Interlock Events\t"},
    FormText{"A3", kClientInformation},
    FormText{"A5", "Interlock ID S/N:"},
    FormText{"C5", "     "},
    FormText{"A6", "Date"},
    FormText{"B6", "Time"},
    FormText{"C6", "Type"},
    FormText{"D6", "Data"},
};

constexpr std::array kFonts = {
    FormFont{"A1", "E3", true, 16},
    FormFont{"G1", "J3", true, 12},
    FormFont{"A5", "B5", true, 12},
    FormFont{"C5", "G5", true, 12, true},
};

constexpr int kFirstEventRow = 8; // row 7 stays empty
constexpr int kEventColumns = 4;  // date, time, type, data
// From this many events on, the rows are made as the workbook is written instead of held as
// cells (about 200 bytes a row): that many rows make the used area one format call too large to
// store cell by cell, so the written sheet is the same either way.
constexpr std::size_t kStreamedEventsFrom = 8192;
// The most exceptional events one sheet has rows for.
constexpr std::size_t kRowsForEvents = kMaxSheetRows - kFirstEventRow + 1;

} // namespace
} // namespace pelmar41::forms

namespace pelmar41 {

void ExceptionalEventsForm::BuildBody(ReportSheet& sheet, const ReportInput& input) {
    forms::MergeBlocks(sheet, forms::kMerges);
    forms::WriteTexts(sheet, forms::kTexts);
    forms::WriteSerialNumber(sheet, "C5", input.data);
    if (input.data.exceptionalEvents == nullptr) {
        return;
    }
    // Said before a row is written, in words the agent can act on.
    const std::size_t events = input.data.exceptionalEvents->size();
    if (events > forms::kRowsForEvents) {
        throw xl::AutomationError(
            "the Exceptional Interlock Events report does not fit on one sheet: the log holds " +
            std::to_string(events) + " exceptional events, and a sheet has rows for " +
            std::to_string(forms::kRowsForEvents) + " of them");
    }
    const ExceptionalEvents& rows = *input.data.exceptionalEvents;
    if (events >= forms::kStreamedEventsFrom) {
        sheet.StreamRows({forms::kFirstEventRow, forms::kEventColumns, events,
                          [&rows](std::size_t index, std::vector<std::string>& texts) {
                              const EventRow& event = rows[index];
                              texts[0] = DateText(event.day);
                              texts[1] = TimeText(event.second);
                              texts[2] = LabelOf(event.event);
                              texts[3] = event.data;
                          }});
        return;
    }
    int row = forms::kFirstEventRow;
    for (const EventRow& event : rows) {
        sheet.WriteText(row, 1, DateText(event.day));
        sheet.WriteText(row, 2, TimeText(event.second));
        sheet.WriteText(row, 3, LabelOf(event.event));
        sheet.WriteText(row, 4, event.data);
        ++row;
    }
}

void ExceptionalEventsForm::SetBlockFonts(ReportSheet& sheet) {
    forms::SetFonts(sheet, forms::kFonts);
}

void ExceptionalEventsForm::GridBlocks(ReportSheet& /*sheet*/) {}

} // namespace pelmar41
