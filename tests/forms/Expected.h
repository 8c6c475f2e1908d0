// What the report forms must show, transcribed from the paper forms, for the read-back tests.
#pragma once

#include <string>
#include <vector>

namespace pelmar41::test {

// A cell address with the exact text it must hold. ExpectTextsExactly turns a list of these into a
// map, so a second entry for the same cell replaces the first, and any text cell on the sheet that
// no entry names is a failure.
struct Expected {
    std::string cell;
    std::string text;
};

// Fill-in blocks: merged, single accounting underline.
struct ExpectedBlock {
    // An A1 range with one-letter columns, because CellsOf takes only the first character as the
    // column. A range without a colon stands for the single cell it names.
    std::string block; // "C5:G5"
    // When set, ExpectBlocks also wants a thin bottom border on every cell of the block's last
    // row. For example, C5:G5 checks C5 through G5.
    bool fillIn = false;
};

// A range with the boldness and point size its cells must carry, the same three values ExpectFont
// takes as separate arguments.
struct ExpectedFont {
    std::string block;
    bool bold = false;
    double size = 0;
};

// Cell A1 of every form. The trailing tab is part of the text, because the comparison is exact.
inline const std::string kTitle = "Divuzidev Azezavi Revezeded Ivirivu\t";
// The break inside this text is a carriage return and line feed followed by a space, and it is
// compared as written. It sits in G1 on the exceptional sheet and in I1 on both summaries.
inline const std::string kProvider =
    "REGISTERED INTERLOCK PROVIDER OF AUSTRALIA (VAZA)\r\n BRENTOVA AUSTRALIA (BA)";

// Every text cell of an exceptional sheet with no events. Row 4 and row 7 hold nothing, and tests
// append their event rows from A8 on. C5's five spaces keep the fill-in field a text cell, so an
// empty C5 would fail the exact match.
inline std::vector<Expected> ExceptionalTexts() {
    return {{"A1", kTitle},
            {"G1", kProvider},
            {"A2", "Exceptional Interlock Events\t"},
            {"A3", "Client & Interlock Information\t"},
            {"A5", "Interlock ID S/N:"},
            {"C5", "     "},
            {"A6", "Date"},
            {"B6", "Time"},
            {"C6", "Type"},
            {"D6", "Data"}};
}

inline std::vector<Expected> ComplianceTexts() {
    // One Yes/No pair of boxes, shared by G12 and G13.
    const std::string boxes = "   Yes\u25A1   No\u25A1";
    // The blank fill-in fields hold a single space. A9 is the second, unlabelled line of the
    // address.
    return {
        {"A1", kTitle},
        {"A2", "Compliance Assessment Reports\t"},
        {"A4", "Name of driver"},
        {"C4", " "},
        {"A5", "License No"},
        {"C5", " "},
        {"E5", "Vehicle Reg. No"},
        {"G5", " "},
        {"A6", "Date of birth:"},
        {"C6", " "},
        {"E6", "Interlock ID S/N:"},
        {"G6", " "},
        {"A7", "Date Interlock fitted"},
        {"C7", " "},
        {"E7", "Date interlock removed"},
        {"G7", " "},
        {"A8", "Driver\u2019s Address"},
        {"C8", " "},
        {"A9", " "},
        {"A11", "This driver has had an interlock fitted to the above vehicle for"},
        {"F11", " "},
        {"H11", "months.\t"},
        {"A12", "All maintenance service have been attended and conducted as scheduled:"},
        {"G12", boxes},
        {"A13", "The participant has complied with VAZA's Instruction for using the interlock."},
        {"G13", boxes},
        {"A14", "The attached summary reports shows:"},
        {"A16", "Non-compliant action"},
        {"F16", "Number of instances\t"},
        {"A17", "Vehicle started without a satisfactory test\t"},
        {"A18", "Vehicle failed to start due to BAC reading of 0.02 or more"},
        {"A19", "Failed retest (ie BAC of 0.02 or more)"},
        {"A20", "Retest not given (ie ignored)"},
        {"A21", "Power disconnection\t"},
        {"A22", "Handset disconnection"},
        {"A23", "Other tampering\t"},
        {"A25", "Signed"},
        {"B25", " "},
        {"E25", "Date"},
        {"F25", " "},
        {"A27", "Manager, Registered Interlock Provider of Ausrtalia(VAZA)"},
        {"A29", "This form must be sent directly to the accredited agency nominated by the "
                "participant   (from the published list of accredited agencies supplied by the "
                "Department of Human Service),  the participant if so requested, and Roads "
                "VicRoads."},
        {"A31", "REGISTERED INTERLOCK PROVIDER OF AUSTRALIA (VAZA)BRENTOVA AUSTRALIA (BA)"},
    };
}

inline std::vector<ExpectedBlock> ComplianceBlocks() {
    // Each label is followed by its merged fill-in field where the form has one. G12:J12 and
    // G13:J13 hold the box pairs, so they are not fill-ins.
    std::vector<ExpectedBlock> blocks = {
        {"A1:J1"},         {"A2:J2"},       {"A4:B4"},         {"C4:G4", true},   {"A5:B5"},
        {"C5:D5", true},   {"E5:F5"},       {"G5:J5", true},   {"A6:B6"},         {"C6:D6", true},
        {"E6:F6"},         {"G6:J6", true}, {"A7:B7"},         {"C7:D7", true},   {"E7:F7"},
        {"G7:J7", true},   {"A8:B8"},       {"C8:J8", true},   {"A9:J9", true},   {"A11:E11"},
        {"F11:G11", true}, {"H11:I11"},     {"A12:F12"},       {"G12:J12"},       {"A13:F13"},
        {"G13:J13"},       {"A14:C14"},     {"B25:D25", true}, {"F25:H25", true}, {"A27:J27"},
        {"A29:J29"},       {"A31:J31"},
    };
    // Rows 16 to 23 are the instance table: the heading and seven lines, each split into A:E and
    // F:J. That adds 16 blocks to the 32 above.
    for (int row = 16; row <= 23; ++row) {
        blocks.push_back({"A" + std::to_string(row) + ":E" + std::to_string(row)});
        blocks.push_back({"F" + std::to_string(row) + ":J" + std::to_string(row)});
    }
    return blocks;
}

// The fixed texts of both summaries; A2 is the report's own title.
inline std::vector<Expected> SummaryTexts(const std::string& title) {
    // Both summaries share every cell except A2. Rows 12 and 13 form two-line column headings; for
    // example, F12 "Test" stands over F13 "Pass".
    return {
        {"A1", kTitle},
        {"I1", kProvider},
        {"A2", title},
        {"A3", "Client & Interlock Information\t"},
        {"A5", "Name of driver"},
        {"C5", " "},
        {"H5", "Telephone"},
        {"J5", " "},
        {"A6", "License No"},
        {"C6", " "},
        {"H6", "Vehicle Reg. No"},
        {"K6", " "},
        {"A7", "Health care concession "},
        {"C7", "      Yes\u25A1   No\u25A1"},
        {"H7", "Interlock ID S/N:"},
        {"K7", " "},
        {"A8", "Date Interlock fitted"},
        {"C8", "   "},
        {"H8", "Date interlock removed"},
        {"L8", " "},
        {"A9", "Driver\u2019s Address"},
        {"C9", "   "},
        {"A10", "Interlock Log Data Summary "},
        {"D10", " Name of agent:"},
        {"F10", " "},
        {"J10", "Signature"},
        {"L10", " "},
        {"O10", "Date"},
        {"P10", " "},
        {"A12", "Date"},
        {"B12", "Service"},
        {"C12", "Distrance travelled"},
        {"D12", "Odometer"},
        {"E12", "Period"},
        {"F12", "Test"},
        {"G12", "Test"},
        {"H12", "Test"},
        {"I12", "Retest"},
        {"J12", "Retest"},
        {"K12", "Retest"},
        {"L12", "Power"},
        {"M12", "Handset"},
        {"N12", "Bypass"},
        {"O12", "Permanent"},
        {"P12", "Engine"},
        {"Q12", "Product"},
        {"D13", "(km)"},
        {"E13", "(days)"},
        {"F13", "Pass"},
        {"G13", "Fail"},
        {"H13", "Total"},
        {"I13", "Pass"},
        {"J13", "Fail"},
        {"K13", "Refusal"},
        {"L13", "Remove"},
        {"M13", "Remove"},
        {"O13", "Lockout"},
        {"P13", "start"},
        {"Q13", "Errors"},
    };
}

inline std::vector<Expected> MonthlyTexts() {
    // The title's two trailing tabs are part of the exact text.
    return SummaryTexts("Monthly Summary Reports\t\t");
}

inline std::vector<Expected> CumulativeTexts() {
    return SummaryTexts("Cumulative Monthly Summary Report\t");
}

// A12:A13, B12:B13, C12:C13 and N12:N13 merge the headings that have no second line in row 13.
// C7:G7 holds the Yes/No boxes, so it is not a fill-in.
inline std::vector<ExpectedBlock> SummaryBlocks() {
    return {{"A1:E1"},       {"A2:E2"},         {"A3:E3"},         {"I1:Q2"},   {"A5:B5"},
            {"C5:G5", true}, {"H5:I5"},         {"J5:N5", true},   {"A6:B6"},   {"C6:G6", true},
            {"H6:J6"},       {"K6:N6", true},   {"A7:B7"},         {"C7:G7"},   {"H7:J7"},
            {"K7:N7", true}, {"A8:B8"},         {"C8:G8", true},   {"H8:K8"},   {"L8:N8", true},
            {"A9:B9"},       {"C9:N9", true},   {"A10:C10"},       {"D10:E10"}, {"F10:I10", true},
            {"J10:K10"},     {"L10:N10", true}, {"P10:Q10", true}, {"A12:A13"}, {"B12:B13"},
            {"C12:C13"},     {"N12:N13"}};
}

} // namespace pelmar41::test
