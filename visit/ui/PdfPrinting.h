// Printing a PDF from its rendered pages through Qt's own print dialog: the system's printers and
// "Print to File (PDF)" alike, with no outside program (no `lp`). Each page is rendered at the
// printer's resolution (at most 300 dpi, one page in memory at a time) and fitted in the page.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QPdfDocument;
class QPrinter;
class QWidget;

namespace pelmar41 {

// Pages from 1, both ends included.
struct PageSpan {
    int first = 1;
    int last = 1;
};

// The pages to print: those the printer's page range names inside the document (all of its
// pages when it prints all), in order.
std::vector<int> PagesToPrint(const QPrinter& printer, int pageCount);

// Prints the pages (from 1) of a loaded PDF on the printer, as many copies as it asks for when
// it cannot make them itself. "" when printed, else what went wrong.
QString PrintPdfPages(QPdfDocument& pdf, QPrinter& printer, const std::vector<int>& pages);

struct PrintOutcome {
    bool printed = false; // false and no error: the dialog was cancelled
    QString where;        // the printer's name, or the file printed to
    QString error;
};

// Qt's print dialog for the PDF, its page range preset to `offered` (the whole PDF when it spans
// it), then the pages chosen there printed. prepare is called on the printer before the dialog
// shows (a file to print to, for instance).
PrintOutcome AskAndPrintPdf(QWidget* parent, QPdfDocument& pdf, PageSpan offered,
                            const QString& title,
                            const std::function<void(QPrinter&)>& prepare = {});

} // namespace pelmar41
