/*
 * A window that shows visit.pdf page by page, with page, zoom and print controls. The constructor
 * loads the PDF, reads the pack's documents from the PDF's folder with ReadPackDocuments and lists
 * them in a combo whose row 0 is the whole pack, so row r stands for document r-1. Pages shown to
 * the user run from 1 while the view's navigator counts from 0; ShowPage converts one way and
 * ShowPageNumber writes the navigator's page back into the spin box. A failed load sets m_problem,
 * which makes PageCount 0 and turns page moves and printing into no-ops.
 */
#include "visit/ui/PackViewer.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

namespace pelmar41 {
namespace {

// Each + or - press multiplies or divides the zoom by this, kept between kLeastZoom and kMostZoom:
// from 1.0, two presses of + give 1.5625.
constexpr qreal kZoomStep = 1.25;
constexpr qreal kLeastZoom = 0.1;
constexpr qreal kMostZoom = 8.0;

// The combo's text for a document, e.g. first page 3 with 2 pages gives "(pages 3-4)", and one
// page gives "(page 3)".
QString DocumentChoice(const PackDocument& document) {
    const int last = document.firstPage + document.pageCount - 1;
    return QStringLiteral("%1 (%2)").arg(
        QString::fromStdString(document.title),
        document.pageCount == 1 ? QStringLiteral("page %1").arg(document.firstPage)
                                : QStringLiteral("pages %1-%2").arg(document.firstPage).arg(last));
}

// With autoDefault off, no button becomes the dialog's default when it takes focus, so Enter in
// the page box presses none of them.
QPushButton* Button(const QString& text, const QString& tip, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setToolTip(tip);
    button->setAutoDefault(false);
    return button;
}

} // namespace

PackViewer::PackViewer(const QString& pdf, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Service Visit - %1").arg(pdf));
    // The document and view are children of the dialog; the destructor detaches the view before
    // the document goes.
    m_document = new QPdfDocument(this);
    m_view = new QPdfView(this);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setDocument(m_document);

    auto* previous =
        Button(QStringLiteral("Page &Up"), QStringLiteral("The page before (Page Up)"), this);
    auto* next =
        Button(QStringLiteral("Page &Down"), QStringLiteral("The page after (Page Down)"), this);
    m_page = new QSpinBox(this);
    // The maximum waits until the PDF is loaded and its page count is known.
    m_page->setMinimum(1);
    m_pageCount = new QLabel(this);
    auto* zoomOut = Button(QStringLiteral("-"), QStringLiteral("Smaller (Ctrl+-)"), this);
    auto* zoomIn = Button(QStringLiteral("+"), QStringLiteral("Larger (Ctrl++)"), this);
    auto* fitWidth =
        Button(QStringLiteral("Fit &Width"), QStringLiteral("As wide as the window"), this);
    m_documentsCombo = new QComboBox(this);
    m_documentsCombo->addItem(QStringLiteral("The whole pack"));
    m_documentsCombo->setToolTip(QStringLiteral("What Print... prints; a document is shown too"));
    m_print = Button(QStringLiteral("&Print..."), QStringLiteral("Print (Ctrl+P)"), this);
    auto* close = Button(QStringLiteral("Close"), {}, this);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* bar = new QHBoxLayout;
    for (QWidget* widget : std::initializer_list<QWidget*>{previous, next, m_page, m_pageCount,
                                                           zoomOut, zoomIn, fitWidth}) {
        bar->addWidget(widget);
    }
    bar->addStretch();
    bar->addWidget(new QLabel(QStringLiteral("Print:"), this));
    bar->addWidget(m_documentsCombo);
    bar->addWidget(m_print);
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_status);
    resize(900, 1000);

    connect(previous, &QPushButton::clicked, this, &PackViewer::PreviousPage);
    connect(next, &QPushButton::clicked, this, &PackViewer::NextPage);
    connect(m_page, &QSpinBox::editingFinished, this, [this] { ShowPage(m_page->value()); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { ZoomBy(1 / kZoomStep); });
    connect(zoomIn, &QPushButton::clicked, this, [this] { ZoomBy(kZoomStep); });
    connect(fitWidth, &QPushButton::clicked, this, &PackViewer::FitWidth);
    connect(m_print, &QPushButton::clicked, this, &PackViewer::Print);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // activated comes only from the user's choice; the minus one maps row 0, the whole pack, to
    // -1.
    connect(m_documentsCombo, &QComboBox::activated, this,
            [this](int index) { ChooseDocument(index - 1); });
    // Scrolling moves the navigator too, and this keeps the spin box in step with it.
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            &PackViewer::ShowPageNumber);
    // Each shortcut is a child of the dialog, so it lives and goes with it.
    const auto shortcut = [this](const QKeySequence& keys, auto slot) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_PageUp), [this] { PreviousPage(); });
    shortcut(QKeySequence(Qt::Key_PageDown), [this] { NextPage(); });
    shortcut(QKeySequence::ZoomIn, [this] { ZoomBy(kZoomStep); });
    shortcut(QKeySequence::ZoomOut, [this] { ZoomBy(1 / kZoomStep); });
    shortcut(QKeySequence::Print, [this] { Print(); });

    // A file that loads but has no pages is handled like a failed load: m_problem is set either
    // way, and the page count then reads 0.
    if (const QPdfDocument::Error error = m_document->load(pdf);
        error != QPdfDocument::Error::None || m_document->pageCount() <= 0) {
        m_problem = QStringLiteral("%1 could not be read: %2")
                        .arg(pdf, error == QPdfDocument::Error::FileNotFound
                                      ? QStringLiteral("there is no such file")
                                  : error == QPdfDocument::Error::UnsupportedSecurityScheme ||
                                          error == QPdfDocument::Error::IncorrectPassword
                                      ? QStringLiteral("it is locked")
                                      : QStringLiteral("it is no whole PDF"));
        m_status->setText(m_problem);
        m_print->setEnabled(false);
        m_documentsCombo->setEnabled(false);
    } else {
        // The first document whose last page lies past the PDF's end empties the list, so the
        // combo then offers only the whole pack.
        for (const PackDocument& document :
             ReadPackDocuments(QFileInfo(pdf).absoluteDir().absolutePath().toStdString())) {
            // A manifest that does not match this PDF offers none of its documents.
            if (document.firstPage + document.pageCount - 1 > PageCount()) {
                m_documents.clear();
                break;
            }
            m_documents.push_back(document);
        }
        for (const PackDocument& document : m_documents) {
            m_documentsCombo->addItem(DocumentChoice(document));
        }
    }
    // The maximum is at least 1 so the spin box keeps a valid range when there are no pages.
    m_page->setMaximum(std::max(PageCount(), 1));
    m_pageCount->setText(QStringLiteral("of %1").arg(PageCount()));
    ShowPageNumber();
}

PackViewer::~PackViewer() {
    m_view->setDocument(nullptr); // the view lets go of the document before it goes
}

int PackViewer::PageCount() const {
    // After a failed load the document's own count is not used; 0 stands for no pages.
    return m_problem.isEmpty() ? m_document->pageCount() : 0;
}

int PackViewer::CurrentPage() const {
    return m_view->pageNavigator()->currentPage() + 1;
}

void PackViewer::ShowPage(int page) {
    if (PageCount() == 0) {
        return;
    }
    // Requests out of range are clamped, e.g. 0 shows page 1 and 99 in a 12-page pack shows page
    // 12.
    page = std::clamp(page, 1, PageCount());
    QPdfPageNavigator* navigator = m_view->pageNavigator();
    if (navigator->currentPage() == page - 1 && PageCount() > 1) {
        // The view scrolls only when the page changes (after a zoom it stays where the pixels
        // were): through a neighbouring page it comes back to the top of this one.
        navigator->jump(page == 1 ? 1 : page - 2, {}, m_view->zoomFactor());
    }
    navigator->jump(page - 1, {}, m_view->zoomFactor());
    ShowPageNumber();
}

void PackViewer::ShowPageNumber() {
    // The value is set with the spin box's signals blocked, so showing the page is not taken as an
    // edit.
    const QSignalBlocker quiet(m_page);
    m_page->setValue(CurrentPage());
}

qreal PackViewer::Zoom() const {
    return m_view->zoomFactor();
}

void PackViewer::ZoomBy(qreal factor) {
    // The page is read before the zoom changes; ShowPage then brings the view back to the top of
    // that page.
    const int page = CurrentPage();
    // Custom mode makes the view use the factor instead of fitting the width.
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(std::clamp(m_view->zoomFactor() * factor, kLeastZoom, kMostZoom));
    ShowPage(page);
}

void PackViewer::FitWidth() {
    const int page = CurrentPage();
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    ShowPage(page);
}

// index is a place in m_documents, with -1 or any value out of range meaning the whole pack; the
// combo is set to match, and only a document moves the view, to its first page.
void PackViewer::ChooseDocument(int index) {
    const bool whole = index < 0 || index >= static_cast<int>(m_documents.size());
    m_documentsCombo->setCurrentIndex(whole ? 0 : index + 1);
    if (!whole) {
        ShowPage(m_documents[static_cast<std::size_t>(index)].firstPage);
    }
}

// The pages Print prints, both ends included: 1 to PageCount for the whole pack, or a document's
// own, e.g. first page 5 with 3 pages gives 5 to 7.
PageSpan PackViewer::ChosenSpan() const {
    const int index = m_documentsCombo->currentIndex() - 1;
    if (index < 0 || index >= static_cast<int>(m_documents.size())) {
        return {1, PageCount()};
    }
    const PackDocument& document = m_documents[static_cast<std::size_t>(index)];
    return {document.firstPage, document.firstPage + document.pageCount - 1};
}

void PackViewer::Print() {
    if (PageCount() == 0) {
        return;
    }
    // Row 0, the whole pack, gives -1 here and the pack's title; any other row names its document.
    const int index = m_documentsCombo->currentIndex() - 1;
    const QString title =
        index < 0
            ? QStringLiteral("Service Visit - Print Pack")
            : QStringLiteral("Service Visit - Print %1")
                  .arg(QString::fromStdString(m_documents[static_cast<std::size_t>(index)].title));
    // The outcome is kept in m_lastPrint; an error or the place printed goes to the status line,
    // and otherwise the status stays as it was.
    m_lastPrint = AskAndPrintPdf(this, *m_document, ChosenSpan(), title, preparePrinter);
    if (!m_lastPrint.error.isEmpty()) {
        m_status->setText(m_lastPrint.error);
    } else if (m_lastPrint.printed) {
        m_status->setText(QStringLiteral("Printed to %1.").arg(m_lastPrint.where));
    }
}

} // namespace pelmar41
