// The pack's one PDF: the documents' PDFs joined in order (with libqpdf), each page numbered
// through the whole pack by an overlay drawn with Qt's PDF writer.
#pragma once

#include <QSizeF>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmar41 {

struct PdfPages {
    std::vector<QSizeF> sizes; // each page's media box, in points
    std::string error;         // empty when the file was read
    bool ok() const { return error.empty(); }
};

// The pages of a PDF file.
PdfPages ReadPdfPages(const std::filesystem::path& pdf);

// "Page 3 of 12": the one page number each page of the pack carries, at its top right (the forms
// bound in leave out their own counters).
std::string PackPageText(int page, int pageCount);

// One line of the pack's contents: a document and the pack page it starts on.
struct ContentsEntry {
    std::string title;
    int firstPage = 0;
};

// The A4 pages the contents take for that many documents: known before they are drawn, so that
// the documents' first pages can be counted first.
int ContentsPageCount(std::size_t documents);

// Draws the contents (heading, then one line per document with its first page) on
// ContentsPageCount(entries.size()) A4 pages. "" or what failed.
std::string WriteContentsPdf(const std::string& heading, const std::vector<ContentsEntry>& entries,
                             const std::filesystem::path& pdf);

// Writes a PDF of one page per size, each blank but for its pack page line. "" or what failed.
std::string WritePageNumberOverlay(const std::vector<QSizeF>& sizes,
                                   const std::filesystem::path& overlay);

// Joins the parts in order into out, each page with the overlay's page of the same number laid
// over it. "" or what failed (out is then incomplete: the caller throws it away).
std::string JoinPdfs(const std::vector<std::filesystem::path>& parts,
                     const std::filesystem::path& overlay, const std::filesystem::path& out);

} // namespace pelmar41
