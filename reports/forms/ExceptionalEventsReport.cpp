// The Exceptional Interlock Events report: the title block, the serial-number field, the four
// column headings and one row per exceptional event.
#include "reports/forms/FormTables.h"
#include "reports/forms/ReportForms.h"
#include "upload/protocol/DateText.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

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

// Said before a row is written, in words the agent can act on.
void CheckRowsFit(std::size_t events) {
    if (events > kRowsForEvents) {
        throw xl::AutomationError(
            "the Exceptional Interlock Events report does not fit on one sheet: the log holds " +
            std::to_string(events) + " exceptional events, and a sheet has rows for " +
            std::to_string(kRowsForEvents) + " of them");
    }
}

// Date, time, type and data of a row, as its four cells show them.
void RowTexts(EventRow& event, std::vector<std::string>& texts) {
    texts[0] = DateText(event.day);
    texts[1] = TimeText(event.second);
    texts[2] = LabelOf(event.event);
    texts[3] = std::move(event.data);
}

} // namespace
} // namespace pelmar41::forms

namespace pelmar41 {
namespace {

// Makes row `index` (asked for in order, each once), or says it cannot.
using MakeRow = std::function<bool(std::size_t index, EventRow& row)>;

// The rows below the headings: from kStreamedEventsFrom on made as the workbook is written (what
// make and problem read must then outlive the export), else written as cells now.
void WriteRows(ReportSheet& sheet, std::size_t events, const MakeRow& make,
               const std::function<std::string()>& problem) {
    forms::CheckRowsFit(events);
    if (events >= forms::kStreamedEventsFrom) {
        sheet.StreamRows({forms::kFirstEventRow, forms::kEventColumns, events,
                          [make](std::size_t index, std::vector<std::string>& texts) {
                              EventRow event;
                              if (make(index, event)) {
                                  forms::RowTexts(event, texts);
                              } else {
                                  std::fill(texts.begin(), texts.end(), std::string());
                              }
                          },
                          problem});
        return;
    }
    std::vector<std::string> texts(forms::kEventColumns);
    for (std::size_t index = 0; index < events; ++index) {
        EventRow event;
        if (!make(index, event)) {
            throw xl::AutomationError(problem());
        }
        forms::RowTexts(event, texts);
        const int row = forms::kFirstEventRow + static_cast<int>(index);
        for (int column = 1; column <= forms::kEventColumns; ++column) {
            sheet.WriteText(row, column, texts[static_cast<std::size_t>(column - 1)]);
        }
    }
}

} // namespace

void ExceptionalEventsForm::BuildBody(ReportSheet& sheet, const ReportInput& input) {
    forms::MergeBlocks(sheet, forms::kMerges);
    forms::WriteTexts(sheet, forms::kTexts);
    forms::WriteSerialNumber(sheet, "C5", input.data);
    if (EventRowStream* const stream = input.data.exceptionalRows) {
        // Made again from where they are kept, in order; the stream says why it cannot.
        stream->Restart();
        WriteRows(
            sheet, stream->Count(),
            [stream](std::size_t /*index*/, EventRow& row) { return stream->Next(row); },
            [stream] { return stream->Problem(); });
    } else if (const ExceptionalEvents* const rows = input.data.exceptionalEvents) {
        WriteRows(
            sheet, rows->size(),
            [rows](std::size_t index, EventRow& row) {
                row = (*rows)[index];
                return true;
            },
            [] { return std::string(); });
    }
}

void ExceptionalEventsForm::SetBlockFonts(ReportSheet& sheet) {
    forms::SetFonts(sheet, forms::kFonts);
}

void ExceptionalEventsForm::GridBlocks(ReportSheet& /*sheet*/) {}

} // namespace pelmar41
