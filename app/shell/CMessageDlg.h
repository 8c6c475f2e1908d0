// The message dialog: caption "Pelmar41", one text, OK. The program tells the user everything
// through it. An interceptor (tests, the command line) can take the messages instead of a
// modal dialog.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;

class CMessageDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMessageDlg(QWidget* parent = nullptr);

    // Sets the one text; the dialog grows when the text needs more room than the template has.
    void SetMessage(const QString& text);
    QString Message() const;

    // Shows `text` modally over `parent` and returns when the user closed the dialog, or hands
    // the text to the interceptor when one is set.
    static void Show(QWidget* parent, const QString& text);

    // Takes every message instead of the dialog (answers at once). Returns the previous one.
    using Interceptor = std::function<void(const QString&)>;
    static Interceptor SetInterceptor(Interceptor interceptor);

    // Sets an interceptor for its own lifetime and puts the previous one back afterwards.
    class ScopedInterceptor {
    public:
        explicit ScopedInterceptor(Interceptor interceptor)
            : m_previous(SetInterceptor(std::move(interceptor))) {}
        ~ScopedInterceptor() { SetInterceptor(std::move(m_previous)); }
        ScopedInterceptor(const ScopedInterceptor&) = delete;
        ScopedInterceptor& operator=(const ScopedInterceptor&) = delete;

    private:
        Interceptor m_previous;
    };

private:
    void LayOut();

    QLabel* m_text = nullptr;
    QPushButton* m_ok = nullptr;
};
