// A 130-row x 17-column sheet with a thin box on every cell and the title merges, built through
// the automation calls (from the template on) and exported as .xlsx, against openpyxl writing the
// same sheet in the same run. Prints both medians and the ratio.
#include "reports/engine/ProcessMemory.h"
#include "reports/engine/XlsxExport.h"
#include "reports/forms/ReportRegistry.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace pelmar41;

// The sheet's size in cells; CoveredCells indexes rows and columns from 1, so its tables are one
// larger in each direction.
constexpr int kRows = 130;
constexpr int kColumns = 17;
// Timed runs after one untimed warm-up; the median and the fastest are taken over these.
constexpr int kRuns = 30;

// One merged block given by its top-left and bottom-right cell addresses; fillIn calls FillInLine
// right after the merge.
struct Merge {
    std::string_view first;
    std::string_view last;
    bool fillIn;
};
// Twelve blocks, all inside rows 1 to 13 and columns A to Q, so every address fits the covered
// table.
constexpr Merge kMerges[] = {
    {"A1", "E1", false},   {"A2", "E2", false},   {"A3", "E3", false},   {"I1", "Q2", false},
    {"A5", "B5", false},   {"C5", "G5", true},    {"H5", "I5", false},   {"J5", "N5", true},
    {"A12", "A13", false}, {"B12", "B13", false}, {"C12", "C13", false}, {"N12", "N13", false},
};

// The cells a merged block covers (all but its top-left cell) get no text.
std::vector<std::vector<bool>> CoveredCells() {
    // Row 0 and column 0 stay unused so cells can be looked up by their 1-based sheet position.
    std::vector<std::vector<bool>> covered(kRows + 1, std::vector<bool>(kColumns + 1, false));
    for (const Merge& merge : kMerges) {
        // The addresses are fixed constants, so the parse results are used without a check.
        const CellBlock block{*ParseCellAddress(merge.first), *ParseCellAddress(merge.last)};
        for (int row = block.first.row; row <= block.last.row; ++row) {
            for (int column = block.first.column; column <= block.last.column; ++column) {
                // The top-left cell is set false and every other cell true; for A12:A13, A13 (row
                // 13, column 1) is covered and A12 keeps its text.
                covered[row][column] = CellPos{row, column} != block.first;
            }
        }
    }
    return covered;
}

// Computed once during static initialisation, before main runs, and shared by every run.
const std::vector<std::vector<bool>> kCovered = CoveredCells();

struct Timing {
    double calls = 0; // template and automation calls, ms
    double total = 0; // with the export, ms
};

// One sheet: template, calls, export.
Timing BuildAndExport(const std::string& templatePath, const std::string& out) {
    // The clock starts before the automation objects exist, so starting them and loading the
    // template count in calls.
    const auto start = std::chrono::steady_clock::now();
    ReportAutomationSet set;
    // Any failure ends the whole process instead of returning a partial timing.
    if (!set.app.CreateDispatch("Excel.Application")) {
        std::fprintf(stderr, "bench_engine: the engine did not start\n");
        std::exit(1);
    }
    set.app.SetVisible(true);
    set.workbooks.AttachDispatch(set.app.GetWorkbooks());
    set.workbook.AttachDispatch(set.workbooks.Add(templatePath));
    set.sheets.AttachDispatch(set.workbook.GetSheets());
    set.sheets.Add(xl::kOmitted, xl::kOmitted, 1, xl::kOmitted);
    set.sheet.AttachDispatch(set.sheets.GetItem(1));
    set.sheet.SetName("Montyly Summary");
    {
        // The inner scope ends the ReportSheet before the built time is read, so whatever its
        // destruction does counts in the calls figure.
        ReportSheet sheet(set);
        for (const Merge& merge : kMerges) {
            sheet.MergeBlock(merge.first, merge.last);
            if (merge.fillIn) {
                sheet.FillInLine();
            }
        }
        // The largest value written is 130 x 17 = 2210, four digits, well within 16 characters.
        char text[16];
        for (int row = 1; row <= kRows; ++row) {
            for (int column = 1; column <= kColumns; ++column) {
                // Covered cells are skipped so each merged block holds text only in its top-left
                // cell.
                if (!kCovered[row][column]) {
                    std::snprintf(text, sizeof text, "%d", row * column);
                    sheet.WriteText(row, column, text);
                }
            }
        }
        // Formatting comes after all text is written: a 9-point font over the used area, the title
        // block bold at 16, then the grid from the A1:Q1 anchor over kRows by kColumns.
        sheet.FormatUsedArea(kReportFontName, 9, false);
        sheet.SetBlockFont("A1", "E3", kReportFontName, true, 16);
        sheet.GridFromAnchor("A1", "Q1", kRows, kColumns);
    }
    // This timestamp splits the automation calls from the export.
    const auto built = std::chrono::steady_clock::now();
    // Every run exports to the same path, overwriting the previous file.
    const ExportResult exported = ExportWorkbookToXlsx(*set.workbook.Model(), out);
    if (!exported.ok()) {
        std::fprintf(stderr, "bench_engine: %s\n", exported.error.c_str());
        std::exit(1);
    }
    const auto end = std::chrono::steady_clock::now();
    // The total runs from the same start, so it includes the calls as well as the export.
    return {std::chrono::duration<double, std::milli>(built - start).count(),
            std::chrono::duration<double, std::milli>(end - start).count()};
}

// Takes a copy so sorting leaves the caller's order alone; for an even count it picks the upper
// middle, with 30 runs index 15, the 16th smallest. There is no empty check; both callers pass
// kRuns values.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main() {
    KeepFreedMemoryForReuse(); // as the program's main() does
    // The folder and the exported file are removed when work goes out of scope at the end of main.
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "bench_engine: no temporary folder\n");
        return 1;
    }
    // The monthly report's template, looked up under the build's binary folder.
    const std::string templatePath =
        TemplatePath(PELMAR41_BIN_DIR, ReportFor(ReportKind::Monthly).frame.templateFile);
    const std::string out = QDir(work.path()).filePath("bench.xlsx").toStdString();
    // The result is discarded; the run only takes first-time costs out of the measured runs.
    BuildAndExport(templatePath, out); // warm-up
    std::vector<double> times;
    std::vector<double> calls;
    for (int run = 0; run < kRuns; ++run) {
        const Timing timing = BuildAndExport(templatePath, out);
        times.push_back(timing.total);
        calls.push_back(timing.calls);
    }
    const double engine = Median(times);
    const double engineFastest = *std::min_element(times.begin(), times.end());

    const QByteArray configured = qgetenv("PELMAR41_PYTHON");
    // An unset or empty PELMAR41_PYTHON falls back to /usr/bin/python3.
    const QString python = configured.isEmpty() ? QStringLiteral("/usr/bin/python3")
                                                : QString::fromLocal8Bit(configured);
    QProcess openpyxl;
    // The script gets the work folder and a run count of 10, and is expected to print its median
    // and fastest times in ms, separated by one space.
    openpyxl.start(python,
                   {QStringLiteral(PELMAR41_OPENPYXL_BENCH), work.path(), QStringLiteral("10")});
    // Ten minutes at most; a timeout or a nonzero exit code both leave ran false.
    const bool ran = openpyxl.waitForFinished(600000) && openpyxl.exitCode() == 0;
    const QList<QByteArray> figures = openpyxl.readAllStandardOutput().trimmed().split(' ');
    bool parsed = figures.size() == 2;
    const double reference = parsed ? figures[0].toDouble(&parsed) : 0.0;
    const double referenceFastest = parsed ? figures[1].toDouble(&parsed) : 0.0;

    std::printf("sheet of %d x %d cells, a box on every cell, %zu merges, built and exported\n",
                kRows, kColumns, std::size(kMerges));
    std::printf(
        "  pelmar41 engine : %8.2f ms median of %d, fastest %.2f ms (the calls alone %.2f ms)\n",
        engine, kRuns, engineFastest, Median(calls));
    // Without reference figures the engine line is still printed, followed by the script's
    // standard error, and the program exits 0.
    if (!ran || !parsed) {
        std::printf("  openpyxl        : not run (%s)\n",
                    openpyxl.readAllStandardError().trimmed().constData());
        return 0;
    }
    std::printf("  openpyxl        : %8.2f ms median of 10, fastest %.2f ms\n", reference,
                referenceFastest);
    // Ratios divide the reference by the engine; for example 150 ms against 10 ms prints 15.0 x.
    std::printf("  ratio           : %8.1f x faster (medians), %.1f x (fastest); goal: under 20 ms "
                "and at least 10 x\n",
                reference / engine, referenceFastest / engineFastest);
    return 0;
}
