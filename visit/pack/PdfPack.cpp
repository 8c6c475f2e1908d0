/*
 * Builds the pack's single PDF with Qt's PDF writer and libqpdf. ReadPdfPages measures each
 * document's pages. WritePageNumberOverlay draws one blank page of each of those sizes, carrying
 * only "Page i of n". JoinPdfs concatenates the parts and lays overlay page i over joined page i,
 * after checking that the two page counts agree. WriteContentsPdf draws the contents on A4, and
 * ContentsPageCount gives that page count beforehand, so the documents' first pages can be
 * numbered before anything is drawn. Every writer returns "" on success or a message naming the
 * file that failed; libqpdf exceptions are caught and turned into that text.
 */
#include "visit/pack/PdfPack.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <exception>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace pelmar41 {
namespace {

// A points per inch, as PDF counts.
constexpr double kPointsPerInch = 72.0;

// The contents pages: margins, the page number's column and the line, in points; A4 holds 40
// lines below the heading.
constexpr double kContentsMargin = 54.0;
// The page column is 48 points wide; the document title takes the rest of the line's width.
constexpr double kContentsPageColumn = 48.0;
constexpr double kContentsLine = 16.0;
constexpr std::size_t kContentsLinesPerPage = 40;

// processFile parses the whole file and throws on one it cannot read, and every caller catches
// that. Suppressing warnings keeps recoverable damage in a document from being printed on the
// console.
std::unique_ptr<QPDF> OpenPdf(const std::filesystem::path& path) {
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->processFile(path.c_str());
    return pdf;
}

// Only the file's name goes into the message, not its folder.
std::string Failed(const std::filesystem::path& path, const std::exception& error) {
    return "cannot read the PDF \"" + path.filename().native() + "\": " + error.what();
}

// Lays the form XObject of the overlay page over the page: the page's own content is kept in a
// saved graphics state, so the overlay draws in the page's untransformed space.
void LayOver(QPDF& out, QPDFPageObjectHelper& page, QPDFPageObjectHelper& overlayPage) {
    // The overlay page lives in another QPDF, so its form XObject is copied into out before the
    // page can refer to it.
    QPDFObjectHandle form = out.copyForeignObject(overlayPage.getFormXObjectForPage());
    // Asking for a copy when the dictionary is shared means adding the XObject changes this page
    // only, not other pages that share the same resources.
    QPDFObjectHandle resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page.getObjectHandle().replaceKey("/Resources", resources);
    }
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) {
        xobjects = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
    }
    int suffix = 0;
    // getUniqueResourceName starts from /PackPage and picks a name the page's resources do not
    // already use, so the overlay never replaces one of the document's own XObjects.
    const std::string name = resources.getUniqueResourceName("/PackPage", suffix);
    xobjects.replaceKey(name, form);
    // The returned operators place the form over the page's media box; overlay pages are made the
    // same size as the pages they cover, so this maps them one to one.
    const std::string placed =
        page.placeFormXObject(form, name, page.getMediaBox().getArrayAsRectangle());
    // Wraps the page's own content in q ... Q, with "q" prepended and "Q" appended, so any
    // transformation the document leaves in force is undone before the overlay draws. The leading
    // newline keeps "Q" from running into the last token of the previous stream.
    page.addPageContents(QPDFObjectHandle::newStream(&out, "q\n"), true);
    page.addPageContents(QPDFObjectHandle::newStream(&out, "\nQ\n" + placed + "\n"), false);
}

} // namespace

// Each size is the media box's width and height; for example, a box [0 0 595 842] gives 595 x 842
// points.
PdfPages ReadPdfPages(const std::filesystem::path& pdf) {
    PdfPages pages;
    try {
        const std::unique_ptr<QPDF> file = OpenPdf(pdf);
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*file).getAllPages()) {
            const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
            pages.sizes.emplace_back(box.urx - box.llx, box.ury - box.lly);
        }
    } catch (const std::exception& error) {
        pages.error = Failed(pdf, error);
    }
    return pages;
}

std::string PackPageText(int page, int pageCount) {
    return "Page " + std::to_string(page) + " of " + std::to_string(pageCount);
}

// Ceiling division, with at least one page even with no documents: 0 or 40 documents give 1 page,
// 41 give 2, and 81 give 3.
int ContentsPageCount(std::size_t documents) {
    return std::max(
        1, static_cast<int>((documents + kContentsLinesPerPage - 1) / kContentsLinesPerPage));
}

std::string WriteContentsPdf(const std::string& heading, const std::vector<ContentsEntry>& entries,
                             const std::filesystem::path& pdf) {
    QPdfWriter writer(QFile::decodeName(pdf.c_str()));
    writer.setCreator(QStringLiteral("Pelmar41"));
    // At 72 dots per inch the painter's coordinates are PDF points, and zero margins put the
    // origin at the page's corner.
    writer.setResolution(static_cast<int>(kPointsPerInch));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&writer)) {
        return "cannot write the contents of the pack";
    }
    const QFont title(QStringLiteral("Times New Roman"), 16, QFont::Bold);
    const QFont bold(QStringLiteral("Times New Roman"), 10, QFont::Bold);
    const QFont plain(QStringLiteral("Times New Roman"), 10);
    // On A4 (about 595 points wide) this leaves about 487 points for the two columns.
    const double width = writer.width() - 2 * kContentsMargin;
    const int pages = ContentsPageCount(entries.size());
    // Each page repeats the heading and the column titles; page p lists entries p*40 through
    // p*40+39.
    for (int page = 0; page < pages; ++page) {
        if (page > 0) {
            writer.newPage();
        }
        // Worked layout: the heading sits at 54–78, the column titles at 90, and the rule at 106.
        // Forty entries then end at 746, inside the bottom margin at 788 on an 842-point page.
        double y = kContentsMargin;
        painter.setFont(title);
        painter.drawText(QRectF(kContentsMargin, y, width, 24), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(heading));
        y += 36;
        painter.setFont(bold);
        painter.drawText(QRectF(kContentsMargin, y, kContentsPageColumn, kContentsLine),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Page"));
        painter.drawText(QRectF(kContentsMargin + kContentsPageColumn, y,
                                width - kContentsPageColumn, kContentsLine),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Document"));
        y += kContentsLine;
        painter.drawLine(QPointF(kContentsMargin, y), QPointF(kContentsMargin + width, y));
        painter.setFont(plain);
        const std::size_t first = static_cast<std::size_t>(page) * kContentsLinesPerPage;
        for (std::size_t i = first; i < entries.size() && i < first + kContentsLinesPerPage; ++i) {
            painter.drawText(QRectF(kContentsMargin, y, kContentsPageColumn, kContentsLine),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             QString::number(entries[i].firstPage));
            painter.drawText(QRectF(kContentsMargin + kContentsPageColumn, y,
                                    width - kContentsPageColumn, kContentsLine),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             QString::fromStdString(entries[i].title));
            y += kContentsLine;
        }
    }
    // A failure to finish writing the file is reported here.
    if (!painter.end()) {
        return "cannot write the contents of the pack";
    }
    return {};
}

// The first page's layout is set before begin(), because begin() opens that page. Each later page
// sets its layout and then calls newPage(), so every page takes its own size. With no sizes, the
// painter is never begun and "" is returned.
std::string WritePageNumberOverlay(const std::vector<QSizeF>& sizes,
                                   const std::filesystem::path& overlay) {
    QPdfWriter pdf(QFile::decodeName(overlay.c_str()));
    pdf.setCreator(QStringLiteral("Pelmar41"));
    pdf.setResolution(static_cast<int>(kPointsPerInch));
    QPainter painter;
    const int count = static_cast<int>(sizes.size());
    for (int i = 0; i < count; ++i) {
        const QPageLayout layout(QPageSize(sizes[i], QPageSize::Point), QPageLayout::Portrait,
                                 QMarginsF());
        if (i == 0) {
            pdf.setPageLayout(layout);
            if (!painter.begin(&pdf)) {
                return "cannot write the page numbers of the pack";
            }
            painter.setFont(QFont(QStringLiteral("Times New Roman"), 8));
        } else {
            pdf.setPageLayout(layout);
            pdf.newPage();
        }
        // At the top right, in the top margin every form leaves free.
        const QRectF band(0, 14, sizes[i].width() - 36, 12);
        painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(PackPageText(i + 1, count)));
    }
    // end() is called only when begin() was, which is when there was at least one page.
    if (count > 0 && !painter.end()) {
        return "cannot write the page numbers of the pack";
    }
    return {};
}

std::string JoinPdfs(const std::vector<std::filesystem::path>& parts,
                     const std::filesystem::path& overlay, const std::filesystem::path& out) {
    try {
        QPDF joined;
        // emptyPDF gives a blank document that the parts' pages are appended to.
        joined.emptyPDF();
        QPDFPageDocumentHelper joinedPages(joined);
        std::vector<std::unique_ptr<QPDF>> open; // the parts live until the pack is written
        for (const std::filesystem::path& part : parts) {
            try {
                open.push_back(OpenPdf(part));
            } catch (const std::exception& error) {
                return Failed(part, error);
            }
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*open.back()).getAllPages()) {
                // Passing false appends the page at the end, so parts and their pages keep their
                // order.
                joinedPages.addPage(page, false);
            }
        }
        // Copies inherited attributes such as resources and media boxes onto each page, so
        // LayOver's per-page lookups see what each page inherited from its own source's page tree.
        joinedPages.pushInheritedAttributesToPage();
        const std::unique_ptr<QPDF> numbers = OpenPdf(overlay);
        std::vector<QPDFPageObjectHelper> numberPages =
            QPDFPageDocumentHelper(*numbers).getAllPages();
        std::vector<QPDFPageObjectHelper> pages = joinedPages.getAllPages();
        // On a mismatch nothing is written to out.
        if (numberPages.size() != pages.size()) {
            return "the page numbers do not match the pack's pages";
        }
        for (std::size_t i = 0; i < pages.size(); ++i) {
            LayOver(joined, pages[i], numberPages[i]);
        }
        QPDFWriter writer(joined, out.c_str());
        writer.setStaticID(false);
        writer.write();
    } catch (const std::exception& error) {
        // Any exception from opening the overlay, laying it over or writing names the output file.
        return "cannot write \"" + out.filename().native() + "\": " + error.what();
    }
    return {};
}

} // namespace pelmar41
