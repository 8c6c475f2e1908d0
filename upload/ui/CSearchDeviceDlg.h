// "Searching device, Please wait......" (template 130, no title bar), shown while the upload
// worker scans the ports. The worker closes it through RequestClose, which never blocks and is
// never lost, even when it comes before the dialog shows.
#pragma once

#include <QDialog>
#include <atomic>

class CSearchDeviceDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSearchDeviceDlg(QWidget* parent = nullptr);

    // Before each showing: forgets the close request of the last one.
    void Arm() { m_closeRequested = false; }

    // What the search is for ("Service Visit"): shown as the dialog's title, which it then has;
    // "" keeps it without a title bar. Only while it is hidden.
    void SetPurpose(const QString& purpose);

    // Any thread: the dialog closes (accepted) as soon as it shows, or at once if it shows now.
    void RequestClose();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CloseIfRequested();

    std::atomic<bool> m_closeRequested{false};
};
