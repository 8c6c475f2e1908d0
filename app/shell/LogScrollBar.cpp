#include "app/shell/LogScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>
#include <utility>

LogScrollBar::LogScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

LogScrollBar::Picture LogScrollBar::Current() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        value() == minimum(), value() == maximum()};
}

void LogScrollBar::Hold() {
    m_held = true;
}

void LogScrollBar::Release() {
    m_held = false;
    if (std::exchange(m_changedWhileHeld, false) && (!m_everPainted || Current() != m_painted)) {
        update();
    }
}

void LogScrollBar::sliderChange(SliderChange change) {
    // Held, a change of the range or the value is looked at once the batch is over. Signals and
    // the value itself are the slider's business and happen either way.
    if (m_held && change != SliderOrientationChange) {
        m_changedWhileHeld = true;
        return;
    }
    QScrollBar::sliderChange(change);
}

void LogScrollBar::paintEvent(QPaintEvent* event) {
    m_painted = Current();
    m_everPainted = true;
    QScrollBar::paintEvent(event);
}
