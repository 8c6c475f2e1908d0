// The pieces a report form is made of, as tables: merged blocks (some of them fill-in lines),
// fixed texts, block fonts and grids. Each report lists its own in the order it builds them.
#pragma once

#include "reports/engine/ReportFrame.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace pelmar41::forms {

// One block merged into one cell; a fill-in block gets the single accounting underline directly
// after its merge, so its blank text prints as a line to write on.
struct FormMerge {
    std::string_view first;
    std::string_view last;
    bool fillIn = false;
};

// One fixed text, written into the named cell (the top-left cell of its block).
struct FormText {
    std::string_view cell;
    std::string_view text;
};

// The font of one block: always "Times New Roman"; bold only where asked (false leaves it as the
// used area has it); underline (single accounting) set last where asked.
struct FormFont {
    std::string_view first;
    std::string_view last;
    bool bold = false;
    int size = 0;
    bool underline = false;
};

// The title texts shared by the reports.
inline constexpr std::string_view kProgramTitle = "Divuzidev Azezavi Revezeded Ivirivu\t";
inline constexpr std::string_view kProviderLines =
    "REGISTERED INTERLOCK PROVIDER OF AUSTRALIA (VAZA)\r\n BRENTOVA AUSTRALIA (BA)";
inline constexpr std::string_view kClientInformation = "Client & Interlock Information\t";

// Merges the blocks in order, each fill-in block underlined directly after its merge.
void MergeBlocks(ReportSheet& sheet, std::span<const FormMerge> merges);
// Writes the texts in order, each into its cell.
void WriteTexts(ReportSheet& sheet, std::span<const FormText> texts);
// Writes the interlock's serial number into the form's serial-number field, so that a form handed
// on names the interlock it was made for; without one the field stays blank for the agent.
void WriteSerialNumber(ReportSheet& sheet, std::string_view cell, const ReportData& data);
// A fill-in field of a form that one of the client's details goes into.
struct ClientCell {
    std::string_view cell;
    ClientField field;
};
// Writes each known detail of the client into its field; an unknown one stays blank as the form
// has it.
void WriteClientDetails(ReportSheet& sheet, std::span<const ClientCell> cells,
                        const ReportData& data);
// Sets the block fonts in order.
void SetFonts(ReportSheet& sheet, std::span<const FormFont> fonts);

} // namespace pelmar41::forms
