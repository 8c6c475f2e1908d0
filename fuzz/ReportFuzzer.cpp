// libFuzzer target over the report path: the input is a saved log's bytes, read by the log reader
// into the tables, from which all four reports are built and written as .xlsx files; every file
// is then read back, the zip by libzip and every XML part by QXmlStreamReader. The Exceptional
// Interlock Events report must show each exceptional row's Data as a cell holds it.
#include "fuzz/TableChecks.h"
#include "reports/engine/CellText.h"
#include "reports/engine/XlsxExport.h"
#include "reports/forms/ReportRegistry.h"
#include "upload/protocol/LogTextReader.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <zip.h>

namespace {

using namespace pelmar41;
using fuzz::Check;

// The templates lie in the program's folder: set at build time, or by PELMAR41_TEMPLATES.
std::string TemplateFolder() {
    if (const char* folder = std::getenv("PELMAR41_TEMPLATES"); folder != nullptr) {
        return folder;
    }
    return PELMAR41_TEMPLATES;
}

// Each fuzzing process writes its workbooks into a folder of its own, in memory when it can.
const std::filesystem::path& WorkFolder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::filesystem::path made = base / ("pelmar41-report-fuzzer-" + std::to_string(getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

class FuzzReportUi final : public ReportUi {
public:
    FuzzReportUi(std::size_t monthPick, std::string path)
        : m_monthPick(monthPick), m_path(std::move(path)) {}

    void ShowMessage(const std::string& /*text*/) override {}

    std::optional<std::string> ChooseMonth(const std::vector<std::string>& months) override {
        if (months.empty()) {
            return std::nullopt;
        }
        return months[m_monthPick % months.size()];
    }

    void ShowWorkbook(const WorkbookModel& workbook, const ReportInfo& /*report*/) override {
        const ExportResult result = WriteWorkbookFile(workbook, m_path);
        if (!result.ok()) {
            std::fprintf(stderr, "%s\n", result.error.c_str());
        }
        Check(result.ok());
        m_written = true;
    }

    std::string WorkFolder() const override { return ::WorkFolder().string(); }

    bool Written() const { return m_written; }

private:
    std::size_t m_monthPick;
    std::string m_path;
    bool m_written = false;
};

// What a spreadsheet shows of a stored text: "_xHHHH_" is the character HHHH; line ends compared
// as line feeds (XML reads a carriage return written as it is as one).
std::u16string Shown(const QString& stored) {
    std::u16string decoded;
    const std::u16string text = stored.toStdU16String();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            // Four hex digits exactly (toUInt alone would take "00\r " for 0).
            const std::u16string digits = text.substr(i + 2, 4);
            const bool hex = std::all_of(digits.begin(), digits.end(), [](char16_t c) {
                return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') ||
                       (c >= u'a' && c <= u'f');
            });
            bool ok = false;
            const uint code = hex ? QString::fromStdU16String(digits).toUInt(&ok, 16) : 0;
            if (ok) {
                decoded.push_back(static_cast<char16_t>(code));
                i += 6;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    std::u16string shown;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        if (decoded[i] == u'\r') {
            shown.push_back(u'\n');
            i += i + 1 < decoded.size() && decoded[i + 1] == u'\n' ? 1 : 0;
        } else {
            shown.push_back(decoded[i]);
        }
    }
    return shown;
}

// Reads every part of the package, checks that the zip is sound (sizes and checksums) and each
// XML part well-formed, and returns the texts of the shared-strings table as shown.
std::set<std::u16string> ReadPackage(const std::string& path) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    Check(zip != nullptr);
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    Check(count > 0);
    std::set<std::string> names;
    std::set<std::u16string> strings;
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        Check(zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0);
        zip_file_t* part = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
        Check(part != nullptr);
        QByteArray bytes(static_cast<qsizetype>(stat.size) + 1, '\0');
        const zip_int64_t read =
            zip_fread(part, bytes.data(), static_cast<zip_uint64_t>(bytes.size()));
        Check(zip_fclose(part) == 0); // the checksum matched
        Check(read == static_cast<zip_int64_t>(stat.size));
        bytes.resize(static_cast<qsizetype>(read));
        const std::string name = stat.name;
        names.insert(name);
        if (!name.ends_with(".xml") && !name.ends_with(".rels")) {
            continue;
        }
        QXmlStreamReader xml(bytes);
        const bool sharedStrings = name == "xl/sharedStrings.xml";
        QString item;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!sharedStrings) {
                continue;
            }
            if (xml.isStartElement() && xml.name() == u"si") {
                item.clear();
            } else if (xml.isStartElement() && xml.name() == u"t") {
                item += xml.readElementText();
            } else if (xml.isEndElement() && xml.name() == u"si") {
                strings.insert(Shown(item));
            }
        }
        if (xml.hasError()) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), xml.errorString().toUtf8().constData());
        }
        Check(!xml.hasError());
    }
    zip_discard(zip);
    for (const char* needed :
         {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/worksheets/sheet1.xml"}) {
        Check(names.count(needed) == 1);
    }
    return strings;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const LogTextContents contents =
        ReadLogText(std::string_view(reinterpret_cast<const char*>(data), size));
    const ReportTables& tables = contents.tables;
    fuzz::CheckTables(tables);
    // A month table per month of dates decades apart is right, but too slow to search with.
    if (tables.monthlyCounts.size() > 60) {
        return 0;
    }
    const ReportData reportData{&tables.monthlyCounts, &tables.exceptionalEvents,
                                &tables.monthDetail};
    const std::string path = (WorkFolder() / "report.xlsx").string();
    for (const ReportEntry& report : Reports()) {
        ReportAutomationSet set;
        std::vector<std::string> monthList;
        FuzzReportUi ui(size, path);
        const std::unique_ptr<ReportForm> form = report.makeForm();
        const ReportOutcome outcome = RunReport(
            report.frame, *form, ReportRun{set, reportData, monthList, TemplateFolder(), ui});
        Check(outcome ==
              (tables.monthlyCounts.empty() ? ReportOutcome::EmptyUpload : ReportOutcome::Shown));
        Check(ui.Written() == (outcome == ReportOutcome::Shown));
        if (!ui.Written()) {
            continue;
        }
        const std::set<std::u16string> strings = ReadPackage(path);
        if (report.kind == ReportKind::Exceptional) {
            for (const EventRow& row : tables.exceptionalEvents) {
                const std::string cell = ToCellText(row.data);
                Check(cell.empty() || strings.count(Shown(QString::fromStdString(cell))) == 1);
            }
        }
    }
    return 0;
}
