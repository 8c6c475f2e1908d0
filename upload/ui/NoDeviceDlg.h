// The end of a search that found no device: each port tried and why it gave nothing, the group
// to join only where this user may not open a port, and what to do next: choose the port
// (PortChoiceDlg), search again, or close.
#pragma once

#include "upload/link/UploadSession.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace pelmar41 {

class NoDeviceDlg : public QDialog {
    Q_OBJECT
public:
    // How it ended besides Rejected (Close): search again, with the port chosen if one was.
    enum Outcome { SearchAgain = QDialog::Accepted };

    // purpose: what the search was for, to begin the titles with ("Service Visit"); "" for a
    // plain upload.
    NoDeviceDlg(const UploadOutcome& outcome, const QString& purpose, QWidget* parent = nullptr);

    QTableWidget* PortTable() const { return m_table; }
    QLabel* TextLabel() const { return m_text; }
    QPushButton* ChoosePortButton() const { return m_choose; }
    QPushButton* SearchAgainButton() const { return m_again; }
    QPushButton* CloseButton() const { return m_close; }

private:
    QString m_purpose;
    QLabel* m_text = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_choose = nullptr;
    QPushButton* m_again = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace pelmar41
