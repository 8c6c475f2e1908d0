#include "visit/ui/VisitDialog.h"

#include "visit/pack/VisitHistory.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace pelmar41 {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The print dialog of the system's printers; the PDF goes to the chosen one through CUPS (`lp`),
// which prints PDF itself. Returns what went wrong, or "" (also when the dialog was cancelled).
QString PrintWithLp(QWidget* parent, const QString& pdf) {
    QPrinter printer;
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print Pack"));
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    QProcess lp;
    lp.start(QStringLiteral("lp"),
             {QStringLiteral("-d"), printer.printerName(), QStringLiteral("-n"),
              QString::number(printer.copyCount()), QStringLiteral("--"), pdf});
    if (!lp.waitForFinished(60000) || lp.exitStatus() != QProcess::NormalExit ||
        lp.exitCode() != 0) {
        return QStringLiteral("The pack could not be printed: %1")
            .arg(QString::fromLocal8Bit(lp.readAllStandardError()).trimmed() + lp.errorString());
    }
    return {};
}

} // namespace

VisitDialog::VisitDialog(QWidget* parent)
    : QDialog(parent),
      m_openPath([](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }),
      m_printPdf(&PrintWithLp) {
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

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_stop = true;
        m_step->setText(QStringLiteral("Stopping..."));
    });
    connect(m_open, &QPushButton::clicked, this, [this] { m_openPath(PackPdf()); });
    connect(m_folder, &QPushButton::clicked, this,
            [this] { m_openPath(Q(m_result.folder.string())); });
    connect(m_print, &QPushButton::clicked, this, [this] {
        if (const QString problem = m_printPdf(this, PackPdf()); !problem.isEmpty()) {
            m_step->setText(problem);
        }
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

void VisitDialog::SetOpener(std::function<void(const QString&)> opener) {
    m_openPath = std::move(opener);
}

void VisitDialog::SetPrinter(std::function<QString(QWidget*, const QString&)> printer) {
    m_printPdf = std::move(printer);
}

QString VisitDialog::StepText() const {
    return m_step->text();
}

QString VisitDialog::PackPdf() const {
    return Q((m_result.folder / "visit.pdf").string());
}

void VisitDialog::ShowStep(const VisitStep& step) {
    m_progress->setRange(0, step.count);
    m_progress->setValue(step.number - 1);
    m_step->setText(Q(step.text));
    if (onStep) {
        onStep(step);
    }
    // The pack is made on the application's thread (the month chart is drawn by Qt's graphics
    // classes): Cancel is taken between the steps.
    QApplication::processEvents();
}

bool VisitDialog::OfferClientDetails(VisitPackRequest& request, const std::string& serialNo) {
    m_clientNote.clear();
    m_step->setText(QStringLiteral("Check the client's details for the forms."));
    const VisitClient known = VisitClientDetails(request.dataFolder, serialNo);
    ClientDetailsDialog details(Q(serialNo).trimmed(), known.details, this);
    details.setWindowModality(Qt::ApplicationModal);
    details.SaveButton()->setText(QStringLiteral("&Make Pack"));
    details.DeleteButton()->hide(); // forgetting them is the History window's
    m_clientDialog = &details;
    const int outcome = details.exec();
    m_clientDialog = nullptr;
    if (outcome != ClientDetailsDialog::Save) {
        m_result = {};
        m_result.stopped = true;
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
    m_stop = false;
    m_cancel->setEnabled(true);
    m_result = BuildVisitPack(
        request, [this](const VisitStep& step) { ShowStep(step); }, m_stop);
    ShowEnd();
}

void VisitDialog::ShowEnd() {
    m_cancel->setEnabled(false);
    m_close->setEnabled(true);
    const QString note = m_clientNote.isEmpty() ? QString() : QLatin1Char('\n') + m_clientNote;
    if (!m_result.ok()) {
        m_step->setText(Q(m_result.error) +
                        QStringLiteral("\nNo visit pack was made; the log and the archive of the "
                                       "upload are kept.") +
                        note);
        return;
    }
    m_progress->setValue(m_progress->maximum());
    const bool pdf = QFileInfo::exists(PackPdf());
    m_step->setText(QStringLiteral("The visit pack of %1 is in %2")
                        .arg(Q(m_result.period), Q(m_result.folder.string())) +
                    note);
    m_open->setEnabled(pdf);
    m_print->setEnabled(pdf);
    m_folder->setEnabled(true);
}

} // namespace pelmar41
