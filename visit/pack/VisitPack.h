// A service visit's pack, made from the saved log of the visit's upload: the cover sheet, the
// one-month forms of each month of the period, the cumulative and exceptional forms of the period
// and the review's month chart, as one numbered A4 PDF (visit.pdf) and as workbooks, with the log
// text and a manifest of every file's SHA-256, in <data folder>/<serial>/visits/<yyyy-MM-dd-HHmm>/.
// Plain C++ (and Qt's PDF writer and charts: needs a QApplication, the offscreen platform will do).
#pragma once

#include "history/compare/ComparedUploads.h"
#include "reports/engine/ClientDetails.h"
#include "visit/pack/WorkflowSteps.h"

#include <QDateTime>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelmar41 {

struct VisitPackRequest {
    std::filesystem::path logPath; // the saved log text of the visit's upload
    std::string uploadArchive;     // its archive, relative to the data folder ("" when none)
    std::filesystem::path dataFolder;
    // The interlock's previous upload: its archive (to compare with) and when it was made
    // ("2026-12-13 15:30", local time). Empty at its first upload.
    std::filesystem::path previousArchive;
    std::string previousUploadDay;
    // The interlock's last pack: the archive of its upload and the month of its visit ("YYYY-MM");
    // the period takes every month holding a record not on it. Empty when it has no pack yet.
    std::filesystem::path lastPackArchive;
    std::string lastPackMonth;
    std::string since;         // "YYYY-MM-DD" or ""
    std::int32_t gapDays = 3;  // the review's gap setting
    bool pdf = true;           // false: the workbooks without visit.pdf (no LibreOffice needed)
    std::string programFolder; // the templates lie there
    std::string programVersion;
    std::string login;
    QDateTime visitTime; // local time; names the folder
    // The client's details the forms are filled with; unknown fields stay blank. They go into the
    // workbooks' cells (and so the PDF), never into a message, a file name or the manifest.
    ClientDetails client;
    // Where the comparisons with the previous upload and the last pack's upload come from: the
    // visit's own, made once for its recording, its review and its pack (unset: made here).
    CompareTexts compare;
};

enum class PackEnd : std::uint8_t {
    Made,      // the pack is in place
    Cancelled, // stopped on request: nothing was put in place
    Failed,    // something failed (error says what): nothing was put in place
};

struct [[nodiscard]] VisitPackResult {
    PackEnd end = PackEnd::Failed;
    std::filesystem::path folder; // the pack, in place; empty when there is none
    std::string manifestSha256;   // of manifest.json, which holds every other file's SHA-256
    std::string period;           // "2025-01 to 2025-03"
    std::string error;            // why there is no pack (cancelled or failed)
    bool ok() const { return end == PackEnd::Made; }
    bool Stopped() const { return end == PackEnd::Cancelled; }
};

// A pack as a plan and its steps: made from the request, it has read the log and chosen the
// period and the documents (or says why not in error()); Steps() then lists what Run() does, in
// order: comparing and reviewing, each form, the cover, then with a PDF the conversion, the chart
// and the join, then the manifest with its signature and the placing of the folder. Run once.
class VisitPackWork {
public:
    explicit VisitPackWork(const VisitPackRequest& request);
    ~VisitPackWork();
    VisitPackWork(const VisitPackWork&) = delete;
    VisitPackWork& operator=(const VisitPackWork&) = delete;

    const std::string& error() const { return m_error; }
    const std::vector<WorkflowStep>& Steps() const { return m_steps; }
    // The steps' texts, in order (as the progress says them).
    std::vector<std::string> StepTexts() const;

    // `stop` is read before each step and during the conversion to PDF (it is set from another
    // thread); a stop or a failure leaves no pack folder, whole or half.
    VisitPackResult Run(const StepHooks& hooks, const std::atomic<bool>& stop);

private:
    struct Work;
    std::unique_ptr<Work> m_work;
    std::string m_error;
    std::vector<WorkflowStep> m_steps;
};

// The plan and its steps, all run on this thread (the application's).
VisitPackResult BuildVisitPack(const VisitPackRequest& request, const VisitProgress& progress,
                               const std::atomic<bool>& stop);

// "<yyyy-MM-dd-HHmm>": the name of a visit's folder.
std::string VisitFolderName(const QDateTime& visitTime);

} // namespace pelmar41
