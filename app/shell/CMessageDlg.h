// The message dialog: caption "Pelmar41", one text, OK. The window tells the user everything
// through it (by way of its presenter).
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class CMessageDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMessageDlg(QWidget* parent = nullptr);

    // Sets the one text; the dialog grows when the text needs more room than the template has.
    void SetMessage(const QString& text);
    QString Message() const;

    // Shows `text` modally over `parent` and returns when the user closed the dialog.
    static void Show(QWidget* parent, const QString& text);

private:
    void LayOut();

    QLabel* m_text = nullptr;
    QPushButton* m_ok = nullptr;
};
