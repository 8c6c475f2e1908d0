/*
 * Builds the fixed-size about box by absolute placement in dialog units taken from its 9-point
 * dialog font, so every position scales with that font; OK is the default button and accepts.
 */
#include "app/shell/CAboutDlg.h"

#include "widgets/DialogUnits.h"

#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Pelmar41"));
    setFont(pelmar41::DialogFont(9));
    const pelmar41::DialogUnits units(font());

    auto* name = new QLabel(QStringLiteral("Pelmar41"), this);
    name->move(units.X(40), units.Y(10));
    // With no layout manager, each label is sized to its own text.
    name->adjustSize();
    auto* edition = new QLabel(QStringLiteral("Edition: V1.1"), this);
    edition->move(units.X(40), units.Y(25));
    edition->adjustSize();

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    units.Place(*ok, 124, 7, pelmar41::kButtonWidth, pelmar41::kButtonHeight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(units.Size(181, 56));
}
