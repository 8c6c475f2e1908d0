/*
 * Prints a loaded PDF by rendering each chosen page to an image and painting it onto a QPrinter,
 * after Qt's print dialog has set the printer, the page range and the copies. AskAndPrintPdf
 * presets the dialog's range from a clamped span and runs the dialog. It then passes the list from
 * PagesToPrint to PrintPdfPages, whose error string becomes the PrintOutcome. PrintPdfPages uses
 * one QPainter for the whole job, turns each sheet to its page's orientation, and repeats the page
 * list itself only when the printer cannot make copies.
 */
#include "visit/ui/PdfPrinting.h"

#include <QImage>
#include <QPageLayout>
#include <QPageRanges>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

namespace pelmar41 {
namespace {

// Caps the render resolution whatever the printer reports, which bounds the one page image held at
// a time: an A4 page of 595×842 points at 300 dpi renders at 2479×3508 pixels.
constexpr int kMostDotsPerInch = 300;

// The page rendered to fill `area` (device pixels) as far as its shape allows, centred.
QRect FittedRect(const QSizeF& page, const QRect& area) {
    // The largest size inside the area with the page's shape: a 595×842 page in a 4800×6600 area
    // gives 4663×6600, offset (68, 0).
    const QSize fitted = page.toSize().scaled(area.size(), Qt::KeepAspectRatio);
    return {area.x() + (area.width() - fitted.width()) / 2,
            area.y() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height()};
}

// A square page counts as portrait; only a page that is strictly wider is landscape.
QPageLayout::Orientation OrientationOf(const QSizeF& page) {
    return page.width() > page.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

} // namespace

std::vector<int> PagesToPrint(const QPrinter& printer, int pageCount) {
    std::vector<int> pages;
    const QPageRanges ranges = printer.pageRanges();
    if (printer.printRange() != QPrinter::PageRange || ranges.isEmpty()) {
        for (int page = 1; page <= pageCount; ++page) {
            pages.push_back(page);
        }
        return pages;
    }
    for (const QPageRanges::Range& range : ranges.toRangeList()) {
        // Each range is clipped to the document: 3-10 in a five-page PDF gives 3, 4, 5, and a
        // range wholly outside adds nothing, so the list can be empty.
        for (int page = std::max(range.from, 1); page <= std::min(range.to, pageCount); ++page) {
            pages.push_back(page);
        }
    }
    return pages;
}

QString PrintPdfPages(QPdfDocument& pdf, QPrinter& printer, const std::vector<int>& pages) {
    if (pages.empty()) {
        return QStringLiteral("No page of the pack lies in the pages asked for.");
    }
    // A printer that makes copies itself gets one pass; otherwise the pages are sent copyCount
    // times, and at least once.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(printer.copyCount(), 1);
    const int dotsPerInch = std::min(printer.resolution(), kMostDotsPerInch);
    // Set before begin() so that the first sheet already matches the first page; later sheets are
    // turned before newPage().
    printer.setPageOrientation(OrientationOf(pdf.pagePointSize(pages.front() - 1)));
    QPainter painter;
    if (!painter.begin(&printer)) {
        return QStringLiteral("The printer %1 could not be started.")
            .arg(printer.outputFileName().isEmpty() ? printer.printerName()
                                                    : printer.outputFileName());
    }
    // begin() has already opened the first sheet, so newPage() is called only between pages,
    // including between one copy and the next.
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (const int page : pages) {
            const QSizeF points = pdf.pagePointSize(page - 1);
            if (!first) {
                // A landscape page (the month chart) is printed across its sheet.
                printer.setPageOrientation(OrientationOf(points));
                if (!printer.newPage()) {
                    return QStringLiteral("The printer stopped at page %1.").arg(page);
                }
            }
            first = false;
            // QPdfDocument counts pages from 0. The size converts points (1/72 inch) to pixels at
            // the capped dpi.
            const QImage image = pdf.render(page - 1, (points * dotsPerInch / 72.0).toSize());
            if (image.isNull()) {
                painter.end();
                return QStringLiteral("Page %1 of the pack could not be drawn.").arg(page);
            }
            // The target is the paint rectangle in printer pixels at the printer's own resolution,
            // so drawImage scales the lower-dpi image up to fill it.
            const QRect area(QPoint(0, 0),
                             printer.pageLayout().paintRectPixels(printer.resolution()).size());
            painter.drawImage(FittedRect(points, area), image);
        }
    }
    if (!painter.end()) {
        return QStringLiteral("The printer did not take the whole pack.");
    }
    return {};
}

PrintOutcome AskAndPrintPdf(QWidget* parent, QPdfDocument& pdf, PageSpan offered,
                            const QString& title, const std::function<void(QPrinter&)>& prepare) {
    // An unloaded or unreadable document has no pages, and then no dialog is shown.
    const int pageCount = pdf.pageCount();
    if (pageCount <= 0) {
        return {false, {}, QStringLiteral("The pack's PDF could not be read.")};
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    // Runs before the range preset and the dialog, so a file name set here is already in the
    // dialog.
    if (prepare) {
        prepare(printer);
    }
    // Clamping keeps the span inside the PDF and non-empty: {0, 99} on 12 pages becomes {1, 12},
    // and {5, 3} becomes {5, 5}.
    offered.first = std::clamp(offered.first, 1, pageCount);
    offered.last = std::clamp(offered.last, offered.first, pageCount);
    // Only a partial span presets a page range; the whole PDF leaves the dialog on all pages.
    if (offered.first != 1 || offered.last != pageCount) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(offered.first, offered.last);
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    dialog.setMinMax(1, pageCount);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    // A cancelled dialog gives printed false with no error and no destination.
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    // The file name is reported only for PDF output to a named file; otherwise the printer's name
    // is reported.
    const QString where =
        printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()
            ? printer.outputFileName()
            : printer.printerName();
    const QString error = PrintPdfPages(pdf, printer, PagesToPrint(printer, pageCount));
    return {error.isEmpty(), where, error};
}

} // namespace pelmar41
