/*
 * Runs a Python dump script on an .xlsx file and turns the JSON it prints into DumpedWorkbook,
 * DumpedSheet and DumpedCell values for the tests. ReadXlsx starts the process and waits for it.
 * On failure it returns a workbook with only its error set. Otherwise SheetFrom builds each sheet
 * and CellFrom builds each cell. Cell, Text, Texts and Sheet then look the results up by address
 * or by sheet name.
 */
#include "tests/engine/XlsxDump.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace pelmar41::test {
namespace {

// Any non-string value, including a missing key, gives "", so absent attributes compare equal to
// "" in the tests.
std::string Str(const QJsonValue& value) {
    return value.isString() ? value.toString().toStdString() : std::string();
}

DumpedCell CellFrom(const QJsonObject& json) {
    DumpedCell cell;
    cell.type = json["type"].toString().toStdString();
    // Only a JSON string is kept as the value; anything else leaves value empty, which Text and
    // Texts treat as a blank cell.
    if (json["value"].isString()) {
        cell.value = json["value"].toString().toStdString();
    }
    const QJsonObject font = json["font"].toObject();
    cell.fontName = Str(font["name"]);
    // A missing size reads as 0, the same as the field's default.
    cell.fontSize = font["size"].toDouble();
    cell.bold = font["bold"].toBool();
    cell.underline = Str(font["underline"]);
    cell.horizontal = Str(json["horizontal"]);
    cell.vertical = Str(json["vertical"]);
    cell.wrap = json["wrap"].toBool();
    const QJsonObject border = json["border"].toObject();
    cell.top = Str(border["top"]);
    cell.bottom = Str(border["bottom"]);
    cell.left = Str(border["left"]);
    cell.right = Str(border["right"]);
    return cell;
}

DumpedSheet SheetFrom(const QJsonObject& json) {
    DumpedSheet sheet;
    sheet.name = Str(json["name"]);
    const QJsonObject cells = json["cells"].toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        sheet.cells.emplace(it.key().toStdString(), CellFrom(it.value().toObject()));
    }
    for (const QJsonValue& merge : json["merges"].toArray()) {
        sheet.merges.push_back(merge.toString().toStdString());
    }
    const QJsonObject rows = json["row_heights"].toObject();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        // JSON object keys are strings, so "12" is turned into row 12 here.
        sheet.rowHeights[it.key().toInt()] = it.value().toDouble();
    }
    const QJsonObject columns = json["column_widths"].toObject();
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        sheet.columnWidths[it.key().toStdString()] = it.value().toDouble();
    }
    const QJsonObject page = json["page"].toObject();
    sheet.page.orientation = Str(page["orientation"]);
    sheet.page.paperSize = page["paper_size"].toInt();
    sheet.page.fitToPage = page["fit_to_page"].toBool();
    // -1 when the field is missing or not a number, matching the DumpedPage defaults.
    sheet.page.fitToWidth = page["fit_to_width"].toInt(-1);
    sheet.page.fitToHeight = page["fit_to_height"].toInt(-1);
    for (const QJsonValue& part : page["footer"].toArray()) {
        sheet.page.footerParts.push_back(part.toString().toStdString());
    }
    sheet.page.repeatRows = Str(page["repeat_rows"]);
    const QJsonObject margins = page["margins"].toObject();
    sheet.page.left = margins["left"].toDouble();
    sheet.page.right = margins["right"].toDouble();
    sheet.page.top = margins["top"].toDouble();
    sheet.page.bottom = margins["bottom"].toDouble();
    sheet.page.header = margins["header"].toDouble();
    sheet.page.footer = margins["footer"].toDouble();
    return sheet;
}

} // namespace

const DumpedCell* DumpedSheet::Cell(std::string_view address) const {
    const auto found = cells.find(std::string(address));
    return found != cells.end() ? &found->second : nullptr;
}

std::string DumpedSheet::Text(std::string_view address) const {
    const DumpedCell* cell = Cell(address);
    // An absent cell and a cell with no value both give "".
    return cell != nullptr && cell->value ? *cell->value : std::string();
}

std::map<std::string, std::string> DumpedSheet::Texts() const {
    std::map<std::string, std::string> texts;
    for (const auto& [address, cell] : cells) {
        if (cell.value) {
            texts.emplace(address, *cell.value);
        }
    }
    return texts;
}

// This is a linear scan: the first sheet with the name wins, and the result is nullptr when no
// sheet has it.
const DumpedSheet* DumpedWorkbook::Sheet(std::string_view name) const {
    for (const DumpedSheet& sheet : sheets) {
        if (sheet.name == name) {
            return &sheet;
        }
    }
    return nullptr;
}

std::string PythonForXlsx() {
    const QByteArray configured = qgetenv("PELMAR41_PYTHON");
    // An unset or empty PELMAR41_PYTHON falls back to /usr/bin/python3.
    return configured.isEmpty() ? std::string("/usr/bin/python3") : configured.toStdString();
}

DumpedWorkbook ReadXlsx(const std::string& path) {
    DumpedWorkbook workbook;
    QProcess dump;
    // The script named by PELMAR41_XLSX_DUMP gets the .xlsx path as its one argument.
    dump.start(QString::fromStdString(PythonForXlsx()),
               {QStringLiteral(PELMAR41_XLSX_DUMP), QString::fromStdString(path)});
    // Waits up to 120000 ms. A timeout, a crash or a nonzero exit code all return no sheets, with
    // the script's stderr and QProcess's error text in error.
    if (!dump.waitForFinished(120000) || dump.exitStatus() != QProcess::NormalExit ||
        dump.exitCode() != 0) {
        workbook.error = "xlsx_dump.py failed on " + path + ": " +
                         dump.readAllStandardError().toStdString() +
                         dump.errorString().toStdString();
        return workbook;
    }
    QJsonParseError parseError{};
    const QJsonDocument document =
        QJsonDocument::fromJson(dump.readAllStandardOutput(), &parseError);
    // Output that does not parse as JSON also returns no sheets, so callers check error.empty()
    // before using sheets.
    if (document.isNull()) {
        workbook.error = "xlsx_dump.py printed no JSON: " + parseError.errorString().toStdString();
        return workbook;
    }
    // A missing "sheets" key gives an empty array: no sheets, and no error either.
    for (const QJsonValue& sheet : document.object()["sheets"].toArray()) {
        workbook.sheets.push_back(SheetFrom(sheet.toObject()));
    }
    return workbook;
}

} // namespace pelmar41::test
