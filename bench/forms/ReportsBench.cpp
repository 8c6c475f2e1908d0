// Each of the four reports for a ten-year log (120 months, 100,000 events): built through the
// report frame and exported as .xlsx, and built alone. Goal: under 20 ms each, built and exported.
#include "bench/forms/TenYearTables.h"
#include "reports/engine/ProcessMemory.h"
#include "reports/engine/XlsxExport.h"
#include "reports/forms/ReportRegistry.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace pelmar41::bench {
namespace {

// Built on first use and then shared by every benchmark in the process.
const ReportTables& Tables() {
    static const ReportTables tables = TenYearTables();
    return tables;
}

// Answers the month question with the last month and exports the workbook when asked.
class BenchUi final : public ReportUi {
public:
    explicit BenchUi(std::string exportPath) : m_exportPath(std::move(exportPath)) {}
    // Any message from a report becomes an exception, so a benchmark stops instead of waiting for
    // an answer.
    void ShowMessage(const std::string& text) override { throw std::runtime_error(text); }
    std::optional<std::string> ChooseMonth(const std::vector<std::string>& months) override {
        // Always takes the last entry of the list offered.
        return months.back();
    }
    void ShowWorkbook(const WorkbookModel& workbook, const ReportInfo&) override {
        // An empty path, as BuiltOnly passes, skips the export so only building is timed.
        if (!m_exportPath.empty()) {
            const ExportResult result = ExportWorkbookToXlsx(workbook, m_exportPath);
            if (!result.ok()) {
                throw std::runtime_error(result.error);
            }
        }
    }

private:
    std::string m_exportPath;
};

// Every call starts from fresh automation objects, an empty month list and a new form from the
// registry.
void RunOnce(ReportKind kind, BenchUi& ui) {
    const ReportTables& tables = Tables();
    ReportAutomationSet set;
    std::vector<std::string> monthList;
    const ReportData data{&tables.monthlyCounts, &tables.exceptionalEvents, &tables.monthDetail};
    const std::unique_ptr<ReportForm> form = ReportFor(kind).makeForm();
    // Any outcome other than Shown is treated as a failed build.
    if (RunReport(ReportFor(kind).frame, *form, {set, data, monthList, PELMAR41_BIN_DIR, ui}) !=
        ReportOutcome::Shown) {
        throw std::runtime_error("report not built");
    }
}

void BuiltAndExported(benchmark::State& state, ReportKind kind) {
    QTemporaryDir folder;
    // The file lies in a temporary folder, is overwritten on each iteration and goes away when the
    // benchmark function returns.
    BenchUi ui(QDir(folder.path()).filePath(QStringLiteral("report.xlsx")).toStdString());
    for (auto _ : state) {
        RunOnce(kind, ui);
    }
    // Reports the size of the shared tables beside the timing.
    state.counters["events"] = static_cast<double>(Tables().recordCount);
    state.counters["exceptional"] = static_cast<double>(Tables().exceptionalEvents.size());
}

void BuiltOnly(benchmark::State& state, ReportKind kind) {
    BenchUi ui("");
    for (auto _ : state) {
        RunOnce(kind, ui);
    }
}

// Registers both variants, with and without the export, under one name for each report.
#define PELMAR41_REPORT_BENCH(name, kind)                                                          \
    BENCHMARK_CAPTURE(BuiltAndExported, name, kind)->Unit(benchmark::kMillisecond);                \
    BENCHMARK_CAPTURE(BuiltOnly, name, kind)->Unit(benchmark::kMillisecond)

PELMAR41_REPORT_BENCH(ExceptionalEvents, ReportKind::Exceptional);
PELMAR41_REPORT_BENCH(ComplianceAssessment, ReportKind::Compliance);
PELMAR41_REPORT_BENCH(MonthlySummary, ReportKind::Monthly);
PELMAR41_REPORT_BENCH(CumulativeMonthlySummary, ReportKind::Cumulative);

} // namespace
} // namespace pelmar41::bench

int main(int argc, char** argv) {
    pelmar41::KeepFreedMemoryForReuse(); // as the program's main() does
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the run with status 1 before any benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
