#include "history/ui/StartupHistoryFill.h"

#include "history/catalogue/ArchiveFacts.h"
#include "history/catalogue/ProgramComparison.h"
#include "history/catalogue/UploadHistory.h"

#include <QProgressDialog>

namespace pelmar41 {

StartupFill FillHistoryAtStart(QWidget* parent, const std::filesystem::path& dataFolder) {
    StartupFill fill;
    // Nothing to record, nothing opened: the start is not held up.
    if (FindArchives(dataFolder).empty()) {
        return fill;
    }
    auto location = ChooseHistoryLocation(dataFolder, std::nullopt);
    if (const auto* error = std::get_if<std::string>(&location)) {
        fill.problem = QString::fromStdString(*error);
        return fill;
    }
    UploadHistory history(std::get<HistoryLocation>(std::move(location)), dataFolder,
                          ProgramCompareHook());
    const std::optional<std::size_t> lacking = history.ArchivesToRecord();
    if (!lacking) {
        fill.problem = QString::fromStdString(history.error());
        return fill;
    }
    if (*lacking == 0) {
        return fill;
    }
    QProgressDialog progress(QStringLiteral("Recording the archives of the data folder in the "
                                            "history of uploads..."),
                             QStringLiteral("Cancel"), 0, static_cast<int>(*lacking), parent);
    progress.setWindowTitle(QStringLiteral("History of uploads"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    const CatchUpResult caught = history.CatchUp(
        false,
        [&progress](std::size_t done, std::size_t total) {
            progress.setMaximum(static_cast<int>(total));
            progress.setValue(static_cast<int>(done));
        },
        {}, [&progress] { return progress.wasCanceled(); });
    fill.recorded = caught.added;
    fill.stopped = caught.stopped;
    if (!caught.ok) {
        fill.problem = QString::fromStdString(caught.error);
    }
    return fill;
}

} // namespace pelmar41
