// Which port the search tries: every port the system lists, one of them, or a device path typed
// in (a USB adapter the system does not list, a port behind a link). The choice is kept in the
// settings for the next searches and the next starts; a port this user may not open is said so,
// with the group to join, and may still be chosen.
#pragma once

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace pelmar41 {

// "Choose Port", or "Service Visit - Choose Port" for a dialog that serves a visit (purpose).
QString DialogTitle(const QString& purpose, const QString& name);

class PortChoiceDlg : public QDialog {
    Q_OBJECT
public:
    // title: the dialog's window title ("Choose Port", or that of the visit it serves).
    explicit PortChoiceDlg(const QString& title, QWidget* parent = nullptr);

    // The text offered for "no choice": every port the system lists is searched.
    static QString EveryPortText();

    QComboBox* PortCombo() const { return m_ports; }
    QLabel* NoteLabel() const { return m_note; }
    QPushButton* OkButton() const { return m_ok; }
    // The devices as the field holds them now (colon-separated paths; empty for every port).
    std::vector<std::string> Chosen() const;

    void accept() override; // keeps the choice, unless a device cannot be searched

private:
    void ShowNote();

    QComboBox* m_ports = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace pelmar41
