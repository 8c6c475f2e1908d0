// A service visit's pack, made from the saved log of the visit's upload: the cover sheet, the
// one-month forms of each month of the period, the cumulative and exceptional forms of the period
// and the review's month chart, as one numbered A4 PDF (visit.pdf) and as workbooks, with the log
// text and a manifest of every file's SHA-256, in <data folder>/<serial>/visits/<yyyy-MM-dd-HHmm>/.
// Plain C++ (and Qt's PDF writer and charts: needs a QApplication, the offscreen platform will do).
#pragma once

#include "reports/engine/ClientDetails.h"

#include <QDateTime>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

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
};

// One step of the pack: its number from 1, how many there are and what it does.
struct VisitStep {
    int number = 0;
    int count = 0;
    std::string text;
};
using VisitProgress = std::function<void(const VisitStep&)>;

struct VisitPackResult {
    std::filesystem::path folder; // the pack, in place; empty when there is none
    std::string manifestSha256;   // of manifest.json, which holds every other file's SHA-256
    std::string period;           // "2025-01 to 2025-03"
    bool stopped = false;         // stopped on request: nothing was put in place
    std::string error;            // what failed: nothing was put in place
    bool ok() const { return !folder.empty(); }
};

// The steps run in order; `stop` is read before each one (and set from another thread), and a
// stop or a failure leaves no pack folder, whole or half.
VisitPackResult BuildVisitPack(const VisitPackRequest& request, const VisitProgress& progress,
                               const std::atomic<bool>& stop);

// "<yyyy-MM-dd-HHmm>": the name of a visit's folder.
std::string VisitFolderName(const QDateTime& visitTime);

} // namespace pelmar41
