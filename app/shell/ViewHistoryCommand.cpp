// The view's "History..." command: the non-modal window over the history of uploads; an upload
// chosen there opens in the view as Ctrl+O opens a log.
#include "app/shell/CTavrinView.h"
#include "history/catalogue/ProgramComparison.h"
#include "history/ui/HistoryWindow.h"
#include "review/ui/ReviewWindow.h"
#include "upload/link/LogFiles.h"
#include "visit/ui/PackViewer.h"

using namespace pelmar41;

void CTavrinView::OnHistory() {
    if (!m_historyWindow) {
        const std::filesystem::path dataFolder = DataFolder();
        m_historyWindow = std::make_unique<pelmar41::HistoryWindow>(
            ChooseHistoryLocation(dataFolder, std::nullopt), dataFolder, ProgramCompareHook(),
            this);
        connect(m_historyWindow.get(), &pelmar41::HistoryWindow::openRequested, this,
                [this](const QString& file) {
                    if (UploadRunning()) {
                        Tell(QStringLiteral("An upload is running; open the log when it ends."));
                        return;
                    }
                    OpenLog(file);
                });
        // A visit's pack opens in the program's own viewer, whatever the desktop has.
        m_historyWindow->SetPackOpener([window = m_historyWindow.get()](const QString& pdf) {
            auto* viewer = new PackViewer(pdf, window);
            viewer->setAttribute(Qt::WA_DeleteOnClose);
            viewer->show();
        });
        // A record a comparison named: its upload in the view, the review on its item, the
        // view on its line.
        connect(m_historyWindow.get(), &pelmar41::HistoryWindow::recordRequested, this,
                [this](const QString& file, int line) {
                    if (UploadRunning()) {
                        Tell(QStringLiteral("An upload is running; open the log when it ends."));
                        return;
                    }
                    OpenLog(file);
                    OnReviewEvents();
                    if (m_reviewWindow) {
                        m_reviewWindow->ShowComparedRecord(line);
                    }
                    GoToLine(line);
                });
    }
    m_historyWindow->show();
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
    m_historyWindow->Reload();
}
