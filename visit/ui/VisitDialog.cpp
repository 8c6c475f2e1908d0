/*
 * Runs the Service Visit window. It can first check the client's details, then runs the pack's
 * steps on a worker thread while this thread shows their progress and performs the work handed
 * back to it, and finally writes the end text and enables the pack's buttons. Opening the folder
 * and printing go through the replaceable m_openPath and m_printPdf, which default to the
 * desktop's URL handler and PrintPack. m_endText keeps the end line: ShowNote puts the last
 * button's note under it, and AddEndNote adds lines to it that stay.
 */
#include "visit/ui/VisitDialog.h"

#include "visit/pack/VisitHistory.h"
#include "visit/ui/PackViewer.h"
#include "visit/ui/PdfPrinting.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPdfDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>
#include <optional>
#include <thread>

namespace pelmar41 {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Qt's print dialog for the whole pack; the pages rendered and printed by the program.
QString PrintPack(QWidget* parent, const QString& pdf) {
    // The PDF is loaded afresh on each print, so it reflects the file as it is now.
    QPdfDocument document;
    if (document.load(pdf) != QPdfDocument::Error::None) {
        return QStringLiteral("The pack could not be printed: %1 cannot be read.").arg(pdf);
    }
    // The span covers every page, so the dialog opens with the whole pack chosen; no printer
    // preparation is passed.
    const PrintOutcome printed = AskAndPrintPdf(parent, document, {1, document.pageCount()},
                                                QStringLiteral("Service Visit - Print Pack"));
    if (!printed.error.isEmpty()) {
        return QStringLiteral("The pack could not be printed: %1").arg(printed.error);
    }
    // A cancelled dialog returns "", so ShowNote clears any earlier note and leaves just the end
    // text.
    return printed.printed ? QStringLiteral("The pack was printed to %1.").arg(printed.where)
                           : QString();
}

} // namespace

VisitDialog::VisitDialog(QWidget* parent)
    : QDialog(parent), m_openPath([](const QString& path) {
          return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
      }),
      m_printPdf(&PrintPack) {
    setWindowTitle(QStringLiteral("Service Visit"));
    m_step = new QLabel(QStringLiteral("Making the visit pack..."), this);
    m_step->setWordWrap(true);
    m_step->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_progress = new QProgressBar(this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_open = new QPushButton(QStringLiteral("&Open Pack"), this);
    m_print = new QPushButton(QStringLiteral("&Print Pack..."), this);
    m_folder = new QPushButton(QStringLiteral("Show &Folder"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    // These stay disabled until ShowEnd enables them according to the result; only Cancel is live
    // while the steps run.
    for (QPushButton* button : {m_open, m_print, m_folder, m_close}) {
        button->setEnabled(false);
    }
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_open, m_print, m_folder}) {
        buttons->addWidget(button);
    }
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_step);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    resize(560, 160);

    // Cancel only sets the flag that the worker's work.Run reads; the next ShowStep overwrites the
    // "Stopping..." text.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_stop = true;
        m_step->setText(QStringLiteral("Stopping..."));
    });
    connect(m_open, &QPushButton::clicked, this, &VisitDialog::OpenPack);
    connect(m_folder, &QPushButton::clicked, this, &VisitDialog::ShowFolder);
    // Each print's outcome replaces the previous button's note under the end text.
    connect(m_print, &QPushButton::clicked, this,
            [this] { ShowNote(m_printPdf(this, PackPdf())); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

void VisitDialog::SetOpener(std::function<bool(const QString&)> opener) {
    m_openPath = std::move(opener);
}

void VisitDialog::SetPrinter(std::function<QString(QWidget*, const QString&)> printer) {
    m_printPdf = std::move(printer);
}

QString VisitDialog::StepText() const {
    return m_step->text();
}

// Meaningful only once m_result holds a folder, that is, after Run succeeded.
QString VisitDialog::PackPdf() const {
    return Q((m_result.folder / "visit.pdf").string());
}

// An empty note is ignored. A note added here becomes part of m_endText, so it stays under every
// later button note.
void VisitDialog::AddEndNote(const QString& note) {
    if (!note.isEmpty()) {
        m_endText += QLatin1Char('\n') + note;
        ShowNote({});
    }
}

void VisitDialog::ShowNote(const QString& note) {
    m_step->setText(note.isEmpty() ? m_endText : m_endText + QLatin1Char('\n') + note);
}

void VisitDialog::OpenPack() {
    // The QPointer turns null once the viewer closes and deletes itself, so a click reuses an open
    // viewer or else builds a new one.
    if (!m_viewer) {
        m_viewer = new PackViewer(PackPdf(), this);
        m_viewer->setAttribute(Qt::WA_DeleteOnClose);
        // Over this dialog, which is modal itself: the pack is read, then the dialog again.
        m_viewer->setWindowModality(Qt::WindowModal);
    }
    m_viewer->show();
    m_viewer->raise();
    // Problem() is "" when the PDF was read, which also clears the previous note.
    ShowNote(m_viewer->Problem());
}

void VisitDialog::ShowFolder() {
    const QString folder = Q(m_result.folder.string());
    if (m_openPath(folder)) {
        return;
    }
    // No file manager is known to this desktop: the path is said, and can be copied.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Service Visit - Pack Folder"),
                    QStringLiteral("Nothing on this desktop can show a folder. The pack is in:\n%1")
                        .arg(folder),
                    QMessageBox::Close, this);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* copy = box.addButton(QStringLiteral("&Copy Path"), QMessageBox::ActionRole);
    box.exec();
    // Only the Copy Path button copies the path; Close leaves the clipboard and the note as they
    // were.
    if (box.clickedButton() == copy) {
        QGuiApplication::clipboard()->setText(folder);
        ShowNote(QStringLiteral("The folder's path is copied."));
    }
}

void VisitDialog::ShowStep(const VisitStep& step) {
    // The bar shows finished steps: while step 3 of 8 runs it stands at 2/8, and ShowEnd fills it.
    m_progress->setRange(0, step.count);
    m_progress->setValue(step.number - 1);
    m_step->setText(Q(step.text));
    // Called on this thread while the worker waits on its blocking call.
    if (onStep) {
        onStep(step);
    }
}

bool VisitDialog::OfferClientDetails(VisitPackRequest& request, const std::string& serialNo) {
    // Cleared so that a note from an earlier offer is not added to this visit's end text.
    m_clientNote.clear();
    m_step->setText(QStringLiteral("Check the client's details for the forms."));
    const VisitClient known = VisitClientDetails(request.dataFolder, serialNo);
    ClientDetailsDialog details(Q(serialNo).trimmed(), known.details, this);
    details.setWindowModality(Qt::ApplicationModal);
    details.setWindowTitle(QStringLiteral("Service Visit - Client's Details"));
    details.SaveButton()->setText(QStringLiteral("&Make Pack"));
    details.DeleteButton()->hide(); // forgetting them is the History window's
    // Set only for the duration of exec(), which is why ClientDialog() is null at any other time.
    m_clientDialog = &details;
    const int outcome = details.exec();
    m_clientDialog = nullptr;
    // Any outcome other than Save, including closing the window, ends the visit: the result is
    // reset to an empty folder with a cancelled end, and ShowEnd reports it.
    if (outcome != ClientDetailsDialog::Save) {
        m_result = {};
        m_result.end = PackEnd::Cancelled;
        m_result.error = "The visit was stopped before its pack.";
        ShowEnd();
        return false;
    }
    request.client = details.Details();
    // Details that could not be read are not written over: what was entered serves this pack.
    m_clientNote = Q(known.problem.empty() ? KeepVisitClientDetails(request.dataFolder, serialNo,
                                                                    known.details, request.client)
                                           : known.problem);
    return true;
}

void VisitDialog::Run(const VisitPackRequest& request) {
    // Reset so that a Cancel from an earlier run does not stop this one at once.
    m_stop = false;
    m_cancel->setEnabled(true);
    // The steps run on a worker thread while this thread goes on with its events (Cancel, the
    // window's redrawing); each step is shown here before it runs, and the steps that draw with
    // Qt's graphics classes are handed to this thread.
    QEventLoop loop;
    StepHooks hooks;
    // The blocking connection keeps the worker waiting until ShowStep has returned, so capturing
    // the step by reference stays valid.
    hooks.progress = [this](const VisitStep& step) {
        QMetaObject::invokeMethod(
            this, [this, &step] { ShowStep(step); }, Qt::BlockingQueuedConnection);
    };
    // Qt drawing work runs here, and the worker resumes only once it is done.
    hooks.onApplicationThread = [this](const std::function<void()>& work) {
        QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
    };
    // Set only on this thread, by the queued call from the worker, and it is what ends the wait
    // below.
    std::optional<VisitPackResult> made;
    std::exception_ptr thrown;
    {
        // The jthread joins when this block ends, so Run never leaves while the worker still uses
        // request, hooks, loop or made.
        const std::jthread worker([&] {
            VisitPackWork work(request);
            VisitPackResult result = work.Run(hooks, m_stop);
            // The result is moved into the queued call, which runs on this thread, stores it and
            // quits the loop.
            QMetaObject::invokeMethod(
                &loop,
                [&, result = std::move(result)]() mutable {
                    made = std::move(result);
                    loop.quit();
                },
                Qt::QueuedConnection);
        });
        // The worker waits on this thread at each step: whatever ends the loop early (the
        // application quitting, an exception from an event handler), the visit stops and its
        // steps are still served here until they are over.
        while (!made) {
            try {
                // If the loop ended without a result, the visit is told to stop. Events are still
                // processed, waiting for each one rather than spinning, so the worker's blocking
                // calls and its final queued result are served.
                loop.exec();
                if (!made) {
                    m_stop = true;
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                }
            } catch (...) {
                m_stop = true;
                thrown = std::current_exception();
            }
        }
    }
    // Rethrown only after the worker has joined, so the worker cannot outlive this frame.
    if (thrown) {
        std::rethrow_exception(thrown);
    }
    m_result = std::move(*made);
    ShowEnd();
}

void VisitDialog::ShowEnd() {
    m_cancel->setEnabled(false);
    m_close->setEnabled(true);
    // The client note goes on its own line under either the success or the failure text.
    const QString note = m_clientNote.isEmpty() ? QString() : QLatin1Char('\n') + m_clientNote;
    if (!m_result.ok()) {
        m_endText = Q(m_result.error) +
                    QStringLiteral("\nNo visit pack was made; the log and the archive of the "
                                   "upload are kept.") +
                    note;
        ShowNote({});
        return;
    }
    m_progress->setValue(m_progress->maximum());
    // Open and Print are enabled only when visit.pdf exists, whereas Show Folder is enabled after
    // any successful run.
    const bool pdf = QFileInfo::exists(PackPdf());
    m_endText = QStringLiteral("The visit pack of %1 is in %2")
                    .arg(Q(m_result.period), Q(m_result.folder.string())) +
                note;
    ShowNote({});
    m_open->setEnabled(pdf);
    m_print->setEnabled(pdf);
    m_folder->setEnabled(true);
}

} // namespace pelmar41
