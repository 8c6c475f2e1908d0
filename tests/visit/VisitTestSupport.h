// What the visit tests share: logs made by the simulator's own generator, saved as the upload
// saves them, and reading a pack's PDF back with poppler's tools.
#pragma once

#include "reports/engine/ClientDetails.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pelmar41::test {

// The header and event lines of a generated log of `months` months from 2025-01 (seed 7), one
// line each, as interlock-sim --records plays them.
std::vector<std::string> GeneratedRecordLines(int months);

// The lines whose event falls in a month before `month` ("YYYY-MM"), and the header.
std::vector<std::string> LinesBefore(const std::vector<std::string>& lines,
                                     const std::string& month);

// The log text `pelmar41 upload` receives from interlock-sim playing those lines (on a
// pseudo-terminal); empty when the upload fails.
std::string UploadedLogText(const std::vector<std::string>& lines,
                            const std::filesystem::path& folder);
void WriteRecordLines(const std::filesystem::path& path, const std::vector<std::string>& lines);

// Standard output of a program (empty when it fails).
QByteArray RunProgram(const QString& program, const QStringList& arguments);

// pdftotext of one page (from 1).
std::string PdfPageText(const std::filesystem::path& pdf, int page);

struct PdfInfo {
    int pages = 0;
    std::vector<std::string> pageSizes; // "595 x 842", per page
};
PdfInfo ReadPdfInfo(const std::filesystem::path& pdf);

// The folders in `visits` (hidden ones included), by name.
std::vector<std::string> FolderNames(const std::filesystem::path& visits);

std::string ReadText(const std::filesystem::path& file);

// The text cells of a workbook's first sheet as openpyxl reads them: "B14" -> text.
std::map<std::string, std::string> WorkbookCells(const std::filesystem::path& workbook);

// Where the pack's forms lack a known client detail in their cells, as "file: field"; empty when
// every Compliance Assessment holds the driver's particulars and every Monthly and Cumulative
// Monthly Summary holds them and the agent. A pack without those forms is said to lack them.
std::vector<std::string> ClientDetailsMissingFromPack(const std::filesystem::path& pack,
                                                      const ClientDetails& details);

} // namespace pelmar41::test
