// Dialog units: the dialog templates give positions and sizes in units of the dialog font
// (a quarter of the average character width across, an eighth of the character height down).
// Every dialog of the program places its controls with this helper so that it looks as designed.
#pragma once

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <cmath>

namespace pelmar41 {

// The font of a dialog template of `pointSize` points: the desktop's dialog face at that size.
inline QFont DialogFont(int pointSize = 8) {
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    return font;
}

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font) {
        const QFontMetricsF metrics(font);
        // The average width of the 52 letters, as the platform's dialog manager measures it.
        m_baseX = metrics.horizontalAdvance(
                      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                  52.0;
        m_baseY = metrics.height();
    }

    int X(int units) const { return static_cast<int>(std::lround(units * m_baseX / 4.0)); }
    int Y(int units) const { return static_cast<int>(std::lround(units * m_baseY / 8.0)); }
    QSize Size(int width, int height) const { return {X(width), Y(height)}; }
    QRect Rect(int x, int y, int width, int height) const {
        return {X(x), Y(y), X(width), Y(height)};
    }
    // Places `control` at the template's rectangle.
    void Place(QWidget& control, int x, int y, int width, int height) const {
        control.setGeometry(Rect(x, y, width, height));
    }

private:
    double m_baseX = 1.0;
    double m_baseY = 1.0;
};

// The size of a push button in the dialog templates.
inline constexpr int kButtonWidth = 50;
inline constexpr int kButtonHeight = 14;

} // namespace pelmar41
