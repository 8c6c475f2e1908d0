// A window grabbed on the offscreen platform for the README, under a plain title bar that shows
// the title the program set (the offscreen platform has no window manager to draw one).
#pragma once

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace pelmar41::bench {

inline QImage WindowPicture(QWidget& window) {
    constexpr int kTitleHeight = 26;
    QCoreApplication::processEvents();
    const QPixmap content = window.grab();
    QImage picture(content.width(), content.height() + kTitleHeight, QImage::Format_RGB32);
    picture.fill(QColor(0x3C, 0x3F, 0x44));
    QPainter painter(&picture);
    QFont font = QApplication::font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, content.width(), kTitleHeight), Qt::AlignCenter,
                     window.windowTitle());
    painter.drawPixmap(0, kTitleHeight, content);
    return picture;
}

} // namespace pelmar41::bench
