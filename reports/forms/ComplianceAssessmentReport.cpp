// The Compliance Assessment form: one page for one month, with the month's six counts of
// non-compliant actions; everything else is completed by hand on the printed sheet.
#include "reports/forms/FormTables.h"
#include "reports/forms/ReportForms.h"
#include "upload/protocol/EventCodes.h"

#include <array>
#include <string>

namespace pelmar41::forms {
namespace {

// Entries whose third field is true are the blank fill-in blocks: each has a space as its text in
// kTexts, and the client details, serial number, months count, signature and date are written or
// entered there.
constexpr std::array kMerges = {
    FormMerge{"A1", "J1"},       FormMerge{"A2", "J2"},         FormMerge{"A4", "B4"},
    FormMerge{"C4", "G4", true}, FormMerge{"A5", "B5"},         FormMerge{"C5", "D5", true},
    FormMerge{"E5", "F5"},       FormMerge{"G5", "J5", true},   FormMerge{"A6", "B6"},
    FormMerge{"C6", "D6", true}, FormMerge{"E6", "F6"},         FormMerge{"G6", "J6", true},
    FormMerge{"A7", "B7"},       FormMerge{"C7", "D7", true},   FormMerge{"E7", "F7"},
    FormMerge{"G7", "J7", true}, FormMerge{"A8", "B8"},         FormMerge{"C8", "J8", true},
    FormMerge{"A9", "J9", true}, FormMerge{"A11", "E11"},       FormMerge{"F11", "G11", true},
    FormMerge{"H11", "I11"},     FormMerge{"A12", "F12"},       FormMerge{"G12", "J12"},
    FormMerge{"A13", "F13"},     FormMerge{"G13", "J13"},       FormMerge{"A14", "C14"},
    FormMerge{"A16", "E16"},     FormMerge{"F16", "J16"},       FormMerge{"A17", "E17"},
    FormMerge{"F17", "J17"},     FormMerge{"A18", "E18"},       FormMerge{"F18", "J18"},
    FormMerge{"A19", "E19"},     FormMerge{"F19", "J19"},       FormMerge{"A20", "E20"},
    FormMerge{"F20", "J20"},     FormMerge{"A21", "E21"},       FormMerge{"F21", "J21"},
    FormMerge{"A22", "E22"},     FormMerge{"F22", "J22"},       FormMerge{"A23", "E23"},
    FormMerge{"F23", "J23"},     FormMerge{"B25", "D25", true}, FormMerge{"F25", "H25", true},
    FormMerge{"A27", "J27"},     FormMerge{"A29", "J29"},       FormMerge{"A31", "J31"},
};

// Both boxes are drawn as U+25A1 and neither is ever ticked, so G12 and G13 are answered by hand
// on the printed sheet.
constexpr std::string_view kTickBoxes = "   Yes\u25A1   No\u25A1";

// Fill-in cells get a single space rather than nothing; BuildBody later writes the client details
// and the serial number over some of these placeholders, so they must be written first.
constexpr std::array kTexts = {
    FormText{"A1", kProgramTitle},
    FormText{"A2", "Compliance Assessment Reports\t"},
    FormText{"A4", "Name of driver"},
    FormText{"C4", " "},
    FormText{"A5", "License No"},
    FormText{"C5", " "},
    FormText{"E5", "Vehicle Reg. No"},
    FormText{"G5", " "},
    FormText{"A6", "Date of birth:"},
    FormText{"C6", " "},
    FormText{"E6", "Interlock ID S/N:"},
    FormText{"G6", " "},
    FormText{"A7", "Date Interlock fitted"},
    FormText{"C7", " "},
    FormText{"E7", "Date interlock removed"},
    FormText{"G7", " "},
    FormText{"A8", "Driver\u2019s Address"},
    FormText{"C8", " "},
    FormText{"A9", " "},
    FormText{"A11", "This driver has had an interlock fitted to the above vehicle for"},
    FormText{"F11", " "},
    FormText{"H11", "months.\t"},
    FormText{"A12", "All maintenance service have been attended and conducted as scheduled:"},
    FormText{"G12", kTickBoxes},
    FormText{"A13",
             "The participant has complied with VAZA's Instruction for using the interlock."},
    FormText{"G13", kTickBoxes},
    FormText{"A14", "The attached summary reports shows:"},
    FormText{"A16", "Non-compliant action"},
    FormText{"F16", "Number of instances\t"},
    FormText{"A17", "Vehicle started without a satisfactory test\t"},
    FormText{"A18", "Vehicle failed to start due to BAC reading of 0.02 or more"},
    FormText{"A19", "Failed retest (ie BAC of 0.02 or more)"},
    FormText{"A20", "Retest not given (ie ignored)"},
    FormText{"A21", "Power disconnection\t"},
    FormText{"A22", "Handset disconnection"},
    FormText{"A23", "Other tampering\t"},
    FormText{"A25", "Signed"},
    FormText{"B25", " "},
    FormText{"E25", "Date"},
    FormText{"F25", " "},
    FormText{"A27", "Manager, Registered Interlock Provider of Ausrtalia(VAZA)"},
    FormText{"A29", "This form must be sent directly to the accredited agency nominated by the "
                    "participant   (from the published list of accredited agencies supplied by "
                    "the Department of Human Service),  the participant if so requested, and "
                    "Roads VicRoads."},
    FormText{"A31", "REGISTERED INTERLOCK PROVIDER OF AUSTRALIA (VAZA)BRENTOVA AUSTRALIA (BA)"},
};

// The client's details go into the fill-in lines beside their labels.
constexpr std::array kClientCells = {
    ClientCell{"C4", ClientField::Driver},  ClientCell{"C5", ClientField::Licence},
    ClientCell{"G5", ClientField::Vehicle}, ClientCell{"C6", ClientField::Born},
    ClientCell{"C7", ClientField::Fitted},  ClientCell{"C8", ClientField::Address},
};

// The month's counts: the cell and the event counted there. F17 stays empty.
struct CountCell {
    // Cell reference of the Number of instances column on the row of this event.
    std::string_view cell;
    // Event whose monthly count CountOf reads for that row.
    Event event;
};
// One entry per row from 18 to 23, each matching the non-compliant action labelled in column A of
// the same row.
constexpr std::array kCountCells = {
    CountCell{"F18", Event::TestFail},      CountCell{"F19", Event::RetestFail},
    CountCell{"F20", Event::RefusalRetest}, CountCell{"F21", Event::NoPower},
    CountCell{"F22", Event::RemoveHandset}, CountCell{"F23", Event::Bypass},
};

// Bold with a point size: 16 for the title, 14 for the subtitle, 12 for the table heading row and
// for the closing provider line.
constexpr std::array kFonts = {
    FormFont{"A1", "J1", true, 16},
    FormFont{"A2", "J2", true, 14},
    FormFont{"A16", "J16", true, 12},
    FormFont{"A31", "J31", true, 12},
};

} // namespace
} // namespace pelmar41::forms

namespace pelmar41 {

// The order matters: merges come first so each text lands in its block's top-left cell, then the
// fixed texts, then the serial number and client details, which replace the space placeholders
// from kTexts.
void ComplianceAssessmentForm::BuildBody(ReportSheet& sheet, const ReportInput& input) {
    forms::MergeBlocks(sheet, forms::kMerges);
    forms::WriteTexts(sheet, forms::kTexts);
    forms::WriteSerialNumber(sheet, "G6", input.data);
    forms::WriteClientDetails(sheet, forms::kClientCells, input.data);
    // The frame reports only a month of the month table.
    const EventCounts* counts = nullptr;
    // A count is looked up only when there is a month table and a month was chosen; otherwise
    // counts stays null and every row shows zero.
    if (input.data.monthlyCounts != nullptr && input.month) {
        const auto month = input.data.monthlyCounts->find(*input.month);
        // A month missing from the table is treated like no data: its rows show 0, not blanks.
        if (month != input.data.monthlyCounts->end()) {
            counts = &month->second;
        }
    }
    // Every count cell is written, so the form always shows six numbers; for example, with no data
    // for the month, F18 to F23 each read "0".
    for (const auto& countCell : forms::kCountCells) {
        // CountOf takes the month's totals and the row's event.
        const std::int32_t count = counts != nullptr ? CountOf(*counts, countCell.event) : 0;
        sheet.WriteText(countCell.cell, std::to_string(count));
    }
}

// Only the title, subtitle, table heading and closing line get their own fonts; all other cells
// keep the sheet's default.
void ComplianceAssessmentForm::SetBlockFonts(ReportSheet& sheet) {
    forms::SetFonts(sheet, forms::kFonts);
}

// One grid over the table from its heading row 16 through row 23, so the empty F17 row is framed
// as well.
void ComplianceAssessmentForm::GridBlocks(ReportSheet& sheet) {
    sheet.GridBlock("A16", "J23");
}

} // namespace pelmar41
