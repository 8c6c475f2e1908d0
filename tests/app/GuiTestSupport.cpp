#include "tests/app/GuiTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <utility>

namespace pelmar41::test {

RecordingPresenter::~RecordingPresenter() {
    if (m_view) {
        m_view->SetPresenter(DesktopPresenter());
    }
}

void RecordingPresenter::HandTo(CTavrinView& view) {
    m_view = &view;
    view.SetPresenter(*this);
}

void RecordingPresenter::ShowMessage(QWidget* /*parent*/, const QString& text) {
    m_messages.append(text);
}

void RecordingPresenter::ShowWarning(QWidget* /*parent*/, const QString& title,
                                     const QString& text) {
    m_warningTitles.append(title);
    m_messages.append(text);
}

ShowResult RecordingPresenter::ShowReport(const WorkbookModel& workbook, const ReportInfo& report,
                                          const std::string& workFolder, ViewerEnded whenNotShown) {
    if (!onReport) {
        return DesktopPresenter().ShowReport(workbook, report, workFolder, std::move(whenNotShown));
    }
    onReport(workbook, report);
    return {{}, true, {}};
}

void CloseModal(QWidget& modal) {
    if (auto* dialog = qobject_cast<QDialog*>(&modal)) {
        dialog->reject();
    } else {
        modal.close();
    }
}

void ChooseFileAndAccept(QWidget& modal, const QString& path) {
    auto* dialog = qobject_cast<QFileDialog*>(&modal);
    if (dialog == nullptr) {
        CloseModal(modal);
        return;
    }
    const QFileInfo file(path);
    dialog->setDirectory(file.absolutePath());
    dialog->selectFile(file.absoluteFilePath());
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->setText(file.fileName());
    }
    {
        // A timer does not fire again while its own handler runs, so the watcher that called this
        // cannot answer the warning a refused name opens; this one closes it.
        const ModalWatcher closeWarning;
        static_cast<QDialog*>(dialog)->accept(); // runs QFileDialog::accept, which is protected
    }
    if (dialog->isVisible()) {
        dialog->reject(); // the name was refused: end as Cancel rather than wait for a person
    }
}

ModalWatcher::ModalWatcher(Action action) : m_action(std::move(action)) {
    m_timer.setInterval(std::chrono::milliseconds(10));
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start();
}

ModalWatcher::~ModalWatcher() {
    m_timer.stop();
}

void ModalWatcher::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == m_last || !modal->isVisible()) {
        return;
    }
    m_last = modal;
    m_classNames.append(QString::fromLatin1(modal->metaObject()->className()));
    m_action(*modal);
}

} // namespace pelmar41::test
