// Com > Service Visit...: the pack's steps one by one with Cancel, then Open Pack (the program's
// own viewer), Print Pack (Qt's print dialog, the rendered pages to that printer or file) and
// Show Folder (the desktop's file manager, else the path to copy). A thin dialog over the pack's
// steps, which run on a worker thread: the window stays live and Cancel ends the running step.
#pragma once

#include "history/ui/ClientDetailsDialog.h"
#include "visit/pack/VisitPack.h"
#include "visit/ui/PackViewer.h"

#include <QDialog>
#include <QPointer>
#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pelmar41 {

class VisitDialog : public QDialog {
    Q_OBJECT
public:
    explicit VisitDialog(QWidget* parent = nullptr);

    // Before the pack: offers the interlock's client details as the history of the request's data
    // folder keeps them, to check and edit. What the agent changes is kept in the history and
    // goes into this pack's forms. False when the agent cancelled there: the visit ends without
    // a pack (the dialog says so). ClientDialog() is the details' dialog while it is open.
    bool OfferClientDetails(VisitPackRequest& request, const std::string& serialNo);
    ClientDetailsDialog* ClientDialog() const { return m_clientDialog; }

    // Makes the pack on a worker thread (the dialog shows each step; Cancel stops before the
    // next one, and ends a running LibreOffice at once), then offers the pack. Returns when the
    // steps are over; events are handled meanwhile. The result is kept for Result().
    void Run(const VisitPackRequest& request);
    const VisitPackResult& Result() const { return m_result; }

    // How the pack's folder is shown (tests hand in their own): the desktop's handler by default.
    // False when nothing could show it: the dialog then gives its path, to copy.
    void SetOpener(std::function<bool(const QString& path)> opener);
    // Asks for a printer and prints the PDF there (what went wrong, or ""): Qt's print dialog and
    // the pages rendered by default.
    void SetPrinter(std::function<QString(QWidget* parent, const QString& pdf)> printer);
    // The pack's viewer opened by Open Pack (null before, or once it is closed).
    PackViewer* Viewer() const { return m_viewer; }

    QString StepText() const;
    // Adds a line under what the dialog says at the end (how the pack was recorded).
    void AddEndNote(const QString& note);
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* OpenButton() const { return m_open; }
    QPushButton* PrintButton() const { return m_print; }
    QPushButton* FolderButton() const { return m_folder; }
    QPushButton* CloseButton() const { return m_close; }

    // The step being run (for tests that cancel at a given step).
    std::function<void(const VisitStep&)> onStep;

private:
    void ShowStep(const VisitStep& step);
    void ShowEnd();
    QString PackPdf() const;
    void OpenPack();
    void ShowFolder();
    // The line that says where the pack is, with what the last button did under it.
    void ShowNote(const QString& note);

    std::atomic<bool> m_stop = false;
    VisitPackResult m_result;
    QString m_clientNote; // why the client's details were not read or kept; "" when they were
    QString m_endText;    // where the pack is (or why there is none)
    QPointer<PackViewer> m_viewer;
    QPointer<ClientDetailsDialog> m_clientDialog;
    std::function<bool(const QString&)> m_openPath;
    std::function<QString(QWidget*, const QString&)> m_printPdf;
    QLabel* m_step = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_folder = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace pelmar41
