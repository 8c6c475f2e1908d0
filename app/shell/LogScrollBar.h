// The view's vertical scroll bar. While a log arrives, its range grows a dozen times a second, yet
// past a few screens of text its handle keeps the same size and place: a repaint of the bar then
// shows the same picture again. Between Hold() and Release() (a batch of lines appended, the range
// grown and the value taken to the new end) this bar repaints once at most, and only when what it
// shows changed.
#pragma once

#include <QRect>
#include <QScrollBar>

class LogScrollBar final : public QScrollBar {
    Q_OBJECT
public:
    explicit LogScrollBar(QWidget* parent = nullptr);

    void Hold();
    void Release();

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What the bar's picture depends on besides its size and state: the handle's place and
    // whether the value is at either end (the arrows then show as disabled in some styles).
    struct Picture {
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Picture&) const = default;
    };
    Picture Current() const;

    Picture m_painted;
    bool m_everPainted = false;
    bool m_held = false;
    bool m_changedWhileHeld = false;
};
