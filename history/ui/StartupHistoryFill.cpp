/*
 * Fills the catalogue at start in two passes on the history thread. The first pass only counts the
 * archives the catalogue lacks. The second runs only when that count is above zero, and records
 * them under a window-modal progress dialog whose Cancel button sets a shared flag. Each pass
 * builds its own UploadHistory from by-value copies of the location and folder. Any failure ends
 * up as text in fill.problem.
 */
#include "history/ui/StartupHistoryFill.h"

#include "history/catalogue/ArchiveFacts.h"
#include "history/catalogue/HistoryThread.h"
#include "history/catalogue/ProgramComparison.h"
#include "history/catalogue/UploadHistory.h"
#include "history/ui/HistoryProgress.h"

#include <QProgressDialog>
#include <atomic>
#include <memory>

namespace pelmar41 {
namespace {

// The counting pass's result: error is filled only when count is empty.
struct Lacking {
    std::optional<std::size_t> count; // nothing when the history could not be read
    std::string error;
};

} // namespace

StartupFill FillHistoryAtStart(QWidget* parent, const std::filesystem::path& dataFolder) {
    StartupFill fill;
    // Nothing to record, nothing opened: the start is not held up.
    if (FindArchives(dataFolder).empty()) {
        return fill;
    }
    auto chosen = ChooseHistoryLocation(dataFolder, std::nullopt);
    if (const auto* error = std::get_if<std::string>(&chosen)) {
        fill.problem = QString::fromStdString(*error);
        return fill;
    }
    const HistoryLocation location = std::get<HistoryLocation>(std::move(chosen));
    // The database work runs on the history's thread; this one shows its progress.
    const Lacking lacking = HistoryThread::Await([location, dataFolder] {
        UploadHistory history(location, dataFolder);
        const std::optional<std::size_t> count = history.ArchivesToRecord();
        return Lacking{count, count ? std::string() : history.error()};
    });
    if (!lacking.count) {
        fill.problem = QString::fromStdString(lacking.error);
        return fill;
    }
    // None lacking: no dialog is shown and recorded stays 0.
    if (*lacking.count == 0) {
        return fill;
    }
    QProgressDialog progress(QStringLiteral("Recording the archives of the data folder in the "
                                            "history of uploads..."),
                             QStringLiteral("Cancel"), 0, static_cast<int>(*lacking.count), parent);
    progress.setWindowTitle(QStringLiteral("History of uploads"));
    progress.setWindowModality(Qt::WindowModal);
    // Zero makes the dialog appear at once, not after Qt's default delay.
    progress.setMinimumDuration(0);
    progress.setValue(0);
    // Shared because both the dialog's slot and the history-thread lambda hold it, and atomic
    // because it is written here and read there.
    const auto cancelled = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(&progress, &QProgressDialog::canceled, &progress,
                     [cancelled] { cancelled->store(true); });
    const CatchUpResult caught = HistoryThread::Await(
        [location, dataFolder, cancelled, report = ProgressShownBy(&progress)] {
            UploadHistory history(location, dataFolder, ProgramCompareHook());
            return history.CatchUp(false, report, {}, [cancelled] { return cancelled->load(); });
        });
    // Copied even when the run failed or was cancelled, so a partial run still reports what it
    // recorded.
    fill.recorded = caught.added;
    fill.stopped = caught.stopped;
    if (!caught.ok) {
        fill.problem = QString::fromStdString(caught.error);
    }
    return fill;
}

} // namespace pelmar41
