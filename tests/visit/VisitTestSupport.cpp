/*
 * Helpers for the visit tests that build device logs with the simulator's generator and write them
 * to files. They run `pelmar41 upload` against interlock-sim fed from those files, and read PDFs
 * and workbooks back through outside programs. Every outside program goes through RunProgram, so
 * any failure or timeout shows up as empty output. A caller cannot tell that apart from a program
 * that printed nothing.
 */
#include "tests/visit/VisitTestSupport.h"

#include "tests/upload/SimProcess.h"
#include "tools/SimLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <fstream>
#include <sstream>

namespace pelmar41::test {

std::vector<std::string> GeneratedRecordLines(int months) {
    sim::LogPlan plan;
    // The seed is fixed, so the same number of months always yields the same lines from one run to
    // the next.
    plan.seed = 7;
    plan.months = months;
    plan.eventsPerDay = 3;
    std::vector<std::string> lines;
    for (std::string block : sim::GenerateBlocks(plan)) {
        // Event blocks end in "  \n" and the header in "\r\n". Stripping the trailer leaves only
        // the record text, which BlocksFromLines pads back to block length when the simulator
        // plays the file.
        while (!block.empty() &&
               (block.back() == '\n' || block.back() == '\r' || block.back() == ' ')) {
            block.pop_back();
        }
        lines.push_back(block);
    }
    return lines;
}

std::vector<std::string> LinesBefore(const std::vector<std::string>& lines,
                                     const std::string& month) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        // Lines other than events, the header among them, are always kept. An event's "YYYY-MM"
        // sits at positions 1 to 7, and zero-padding makes plain string order match month order:
        // "Z2025-03-02 ..." gives "2025-03" < "2025-04", so it is kept. Every line must be
        // non-empty, because line[0] is read without a check.
        if (line[0] != 'Z' || line.substr(1, 7) < month) {
            kept.push_back(line);
        }
    }
    return kept;
}

void WriteRecordLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    // Binary mode writes each "\n" as a bare LF on every platform. BlocksFromLines strips any CR
    // or LF either way.
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines) {
        out << line << "\n";
    }
}

std::string UploadedLogText(const std::vector<std::string>& lines,
                            const std::filesystem::path& folder) {
    // The file name is fixed, so each call overwrites the records left in `folder` by the one
    // before.
    const std::filesystem::path records = folder / "records.txt";
    WriteRecordLines(records, lines);
    // The port path the simulator reports is what upload is pointed at with --port.
    const SimProcess sim({"--fast", "--records", records.native()});
    // The upload's standard output is the received log text. The "--silence" "1" pair is passed to
    // upload unchanged.
    return RunProgram(QStringLiteral(PELMAR41_EXE),
                      {QStringLiteral("upload"), QStringLiteral("--silence"), QStringLiteral("1"),
                       QStringLiteral("--port"), QString::fromStdString(sim.Port())})
        .toStdString();
}

QByteArray RunProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // The wait is capped at 60000 ms. A timeout, a start failure and a nonzero exit all give an
    // empty array.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return {};
    }
    return process.readAllStandardOutput();
}

std::string PdfPageText(const std::filesystem::path& pdf, int page) {
    const QString number = QString::number(page);
    // Giving the same number to -f and -l limits pdftotext to that one page. "-" sends the text to
    // standard output, and -layout keeps columns lined up.
    return RunProgram(QStringLiteral("pdftotext"),
                      {QStringLiteral("-layout"), QStringLiteral("-f"), number,
                       QStringLiteral("-l"), number, QString::fromStdString(pdf.native()),
                       QStringLiteral("-")})
        .toStdString();
}

PdfInfo ReadPdfInfo(const std::filesystem::path& pdf) {
    PdfInfo info;
    const QString text = QString::fromUtf8(RunProgram(
        QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                    QStringLiteral("9999"), QString::fromStdString(pdf.native())}));
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                   QRegularExpression::MultilineOption);
    // When pdfinfo fails or prints no Pages line, `pages` stays 0.
    if (const auto match = pages.match(text); match.hasMatch()) {
        info.pages = match.captured(1).toInt();
    }
    const QRegularExpression size(QStringLiteral("^Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+)"),
                                  QRegularExpression::MultilineOption);
    for (auto it = size.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        // Sizes are rounded to whole points, so a line "595.276 x 841.89" is stored as "595 x
        // 842".
        info.pageSizes.push_back(QStringLiteral("%1 x %2")
                                     .arg(qRound(match.captured(1).toDouble()))
                                     .arg(qRound(match.captured(2).toDouble()))
                                     .toStdString());
    }
    return info;
}

std::vector<std::string> FolderNames(const std::filesystem::path& visits) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload turns a missing or unreadable folder into an empty list instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(visits, error)) {
        names.push_back(entry.path().filename().native());
    }
    // Sorting makes the result independent of the order in which the filesystem lists entries.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::map<std::string, std::string> WorkbookCells(const std::filesystem::path& workbook) {
    // The dump script prints JSON. Only the first sheet is read, and only string values are kept,
    // so numeric cells never appear in the map.
    const QByteArray json =
        RunProgram(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(PELMAR41_XLSX_DUMP), QString::fromStdString(workbook.native())});
    std::map<std::string, std::string> cells;
    const QJsonObject sheet =
        QJsonDocument::fromJson(json).object()["sheets"].toArray().first().toObject();
    const QJsonObject all = sheet["cells"].toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QJsonValue value = it.value().toObject()["value"];
        if (value.isString()) {
            cells[it.key().toStdString()] = value.toString().toStdString();
        }
    }
    return cells;
}

std::vector<std::string> ClientDetailsMissingFromPack(const std::filesystem::path& pack,
                                                      const ClientDetails& details) {
    using enum ClientField;
    struct FormFields {
        std::string name; // in the workbook's file name
        std::vector<ClientField> fields;
        bool seen = false;
    };
    // The compliance form is checked for Born but not Agent, and the two summary forms for Agent
    // but not Born.
    std::vector<FormFields> forms = {
        {"-compliance-", {Driver, Licence, Vehicle, Born, Fitted, Address}},
        {"-monthly-", {Driver, Licence, Vehicle, Fitted, Address, Agent}},
        {"-cumulative-", {Driver, Licence, Vehicle, Fitted, Address, Agent}},
    };
    std::vector<std::string> missing;
    for (const auto& entry : std::filesystem::directory_iterator(pack)) {
        const std::string name = entry.path().filename().native();
        for (FormFields& form : forms) {
            // A file is a form only if its name contains the form's tag and ends in ".xlsx". A
            // name that holds two tags is checked once for each.
            if (name.find(form.name) == std::string::npos || !name.ends_with(".xlsx")) {
                continue;
            }
            form.seen = true;
            const auto cells = WorkbookCells(entry.path());
            for (const ClientField field : form.fields) {
                // A detail is held only when some cell equals it exactly. A cell that merely
                // contains the text does not count.
                const bool held = std::any_of(cells.begin(), cells.end(), [&](const auto& cell) {
                    return cell.second == details[field];
                });
                // An empty detail is never reported, whether or not a cell matches it.
                if (!details[field].empty() && !held) {
                    missing.push_back(name + ": " + std::string(InfoOf(field).key));
                }
            }
        }
    }
    for (const FormFields& form : forms) {
        if (!form.seen) {
            // A tag with no matching file is reported, e.g. "no-monthly-form".
            missing.push_back("no" + form.name + "form");
        }
    }
    return missing;
}

} // namespace pelmar41::test
