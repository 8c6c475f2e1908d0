/*
 * Lays out the one-text message dialog by hand, in dialog units from its 8-point font, starting
 * from a fixed template and growing it to fit the text. Each SetMessage re-runs LayOut, which
 * widens the text area to the widest word up to a cap, takes the label's wrapped height, then
 * moves the OK button and enlarges the dialog by the same extra width and height. Show builds,
 * fills and runs one dialog modally.
 */
#include "app/shell/CMessageDlg.h"

#include "widgets/DialogUnits.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {

// Template: 147 x 52; the text at 24,15, 111 wide; OK at 90,31.
constexpr int kWidth = 147;
constexpr int kHeight = 52;
constexpr int kTextX = 24;
constexpr int kTextY = 15;
constexpr int kTextWidth = 111;
constexpr int kTextHeight = 8;
constexpr int kOkX = 90;
constexpr int kOkY = 31;
// A long unbreakable word (a file path) widens the dialog up to this many units.
constexpr int kMaxTextWidth = 400;

} // namespace

CMessageDlg::CMessageDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Pelmar41"));
    setFont(pelmar41::DialogFont(8));
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text, so a message is never read as rich-text markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    LayOut();
}

void CMessageDlg::SetMessage(const QString& text) {
    m_text->setText(text);
    LayOut();
}

QString CMessageDlg::Message() const {
    return m_text->text();
}

void CMessageDlg::LayOut() {
    const pelmar41::DialogUnits units(font());
    const QFontMetrics metrics(font());
    // The text keeps the template's width unless one word of it is wider.
    int textWidth = units.X(kTextWidth);
    const QStringList words =
        m_text->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        // Each whitespace-separated word is measured in pixels, with 2 pixels of margin, and the
        // widest one sets the width.
        textWidth = std::max(textWidth, metrics.horizontalAdvance(word) + 2);
    }
    // The cap applies after the words are measured: a word wider than 400 units still wraps within
    // 400.
    textWidth = std::min(textWidth, units.X(kMaxTextWidth));
    // The height is at least the template's one-line height, or the label's wrapped height at the
    // chosen width if that is taller.
    const int textHeight = std::max(units.Y(kTextHeight), m_text->heightForWidth(textWidth));
    const int extraWidth = textWidth - units.X(kTextWidth);
    const int extraHeight = textHeight - units.Y(kTextHeight);

    m_text->setGeometry(units.X(kTextX), units.Y(kTextY), textWidth, textHeight);
    // OK keeps its place relative to the lower right: text 20 pixels wider and 30 taller moves it
    // 20 right and 30 down, and the dialog grows by the same amounts.
    m_ok->setGeometry(units.X(kOkX) + extraWidth, units.Y(kOkY) + extraHeight,
                      units.X(pelmar41::kButtonWidth), units.Y(pelmar41::kButtonHeight));
    setFixedSize(units.X(kWidth) + extraWidth, units.Y(kHeight) + extraHeight);
}

void CMessageDlg::Show(QWidget* parent, const QString& text) {
    CMessageDlg dialog(parent);
    dialog.SetMessage(text);
    dialog.exec();
}
