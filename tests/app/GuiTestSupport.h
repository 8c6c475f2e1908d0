// Helpers for tests of the real widgets: see the program's messages without a dialog, and act on
// (or close) whatever modal dialog a command opens, without a person at the screen.
#pragma once

#include "app/shell/CTavrinView.h"
#include "app/shell/ViewPresenter.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

namespace pelmar41::test {

// Handed to a view as its presenter: records every message the view would show (no dialog opens)
// and hands each finished report to onReport, or, without one, to the desktop as the program does.
// When it goes, the view gets the desktop's presenter back.
class RecordingPresenter final : public IViewPresenter {
public:
    RecordingPresenter() = default;
    explicit RecordingPresenter(CTavrinView& view) { HandTo(view); }
    ~RecordingPresenter() override;
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    void HandTo(CTavrinView& view);

    const QStringList& Messages() const { return m_messages; }
    void Clear() { m_messages.clear(); }

    std::function<void(const WorkbookModel& workbook, const ReportInfo& report)> onReport;

    void ShowMessage(QWidget* parent, const QString& text) override;
    // A warning is a message too; its title is kept beside it.
    void ShowWarning(QWidget* parent, const QString& title, const QString& text) override;
    const QStringList& WarningTitles() const { return m_warningTitles; }
    ShowResult ShowReport(const WorkbookModel& workbook, const ReportInfo& report,
                          const std::string& workFolder, ViewerEnded whenNotShown) override;

private:
    QStringList m_messages;
    QStringList m_warningTitles;
    QPointer<CTavrinView> m_view;
};

// Closes a modal widget as its Cancel (or window close) would.
void CloseModal(QWidget& modal);

// Chooses `path` in Qt's own file dialog `modal` and accepts it, as a user typing the name would.
// (QFileDialog::selectFile alone leaves the name field as it is while the field has the focus.)
// A name the dialog refuses (a missing file to open) closes it as Cancel would, so that the
// command ends and the test fails on what it checks instead of waiting for a person.
void ChooseFileAndAccept(QWidget& modal, const QString& path);

// While it lives, hands each modal widget that opens to `action` (by default: CloseModal).
// Use it around a command that runs a dialog modally:
//   ModalWatcher watcher([](QWidget& w) { ...inspect...; CloseModal(w); });
//   frame.OnCommand(ID_APP_ABOUT);
class ModalWatcher {
public:
    using Action = std::function<void(QWidget& modal)>;
    explicit ModalWatcher(Action action = CloseModal);
    ~ModalWatcher();
    ModalWatcher(const ModalWatcher&) = delete;
    ModalWatcher& operator=(const ModalWatcher&) = delete;

    // How many modal widgets were handed to the action, and their class names.
    int Count() const { return static_cast<int>(m_classNames.size()); }
    const QStringList& ClassNames() const { return m_classNames; }

private:
    void Poll();

    Action m_action;
    QTimer m_timer;
    QPointer<QWidget> m_last;
    QStringList m_classNames;
};

} // namespace pelmar41::test
