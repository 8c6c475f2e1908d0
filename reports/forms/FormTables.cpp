/*
 * Lays a report form onto a ReportSheet from its tables. Each function walks its span in order and
 * makes one sheet call per entry, so the order of a table is the order the sheet sees. Merges and
 * fonts name a block by its first and last cell.
 */
#include "reports/forms/FormTables.h"

namespace pelmar41::forms {

void MergeBlocks(ReportSheet& sheet, std::span<const FormMerge> merges) {
    for (const FormMerge& merge : merges) {
        sheet.MergeBlock(merge.first, merge.last);
        // FillInLine names no cell, so it stays right after the merge of its own block.
        if (merge.fillIn) {
            sheet.FillInLine();
        }
    }
}

void WriteTexts(ReportSheet& sheet, std::span<const FormText> texts) {
    for (const FormText& text : texts) {
        sheet.WriteText(text.cell, text.text);
    }
}

void WriteSerialNumber(ReportSheet& sheet, std::string_view cell, const ReportData& data) {
    if (!data.serialNo.empty()) {
        sheet.WriteText(cell, data.serialNo);
    }
}

void WriteClientDetails(ReportSheet& sheet, std::span<const ClientCell> cells,
                        const ReportData& data) {
    for (const ClientCell& field : cells) {
        const std::string& value = data.client[field.field];
        // An empty detail is skipped, so the form's blank field stays as it is.
        if (!value.empty()) {
            sheet.WriteText(field.cell, ClientCellValue(value));
        }
    }
}

void SetFonts(ReportSheet& sheet, std::span<const FormFont> fonts) {
    for (const FormFont& font : fonts) {
        sheet.SetBlockFont(font.first, font.last, kReportFontName, font.bold, font.size,
                           font.underline);
    }
}

} // namespace pelmar41::forms
