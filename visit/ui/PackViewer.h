// A visit pack's visit.pdf in a window of the program (Qt's PDF module, no outside viewer): the
// pages one under the other, page up and down, zoom, and printing through Qt's print dialog of
// the whole pack or of one of its documents, as the pack's manifest lists them.
#pragma once

#include "visit/pack/VisitManifest.h"
#include "visit/ui/PdfPrinting.h"

#include <QDialog>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPrinter;
class QPushButton;
class QSpinBox;

namespace pelmar41 {

class PackViewer : public QDialog {
    Q_OBJECT
public:
    // Shows the PDF (the pack's visit.pdf; its documents from the manifest beside it).
    explicit PackViewer(const QString& pdf, QWidget* parent = nullptr);
    ~PackViewer() override;

    // "" when the PDF was read, else why not (also shown in the window).
    QString Problem() const { return m_problem; }
    int PageCount() const;
    int CurrentPage() const; // from 1
    void ShowPage(int page); // from 1, kept inside the pack
    void NextPage() { ShowPage(CurrentPage() + 1); }
    void PreviousPage() { ShowPage(CurrentPage() - 1); }
    qreal Zoom() const;
    void ZoomBy(qreal factor);
    void FitWidth();

    // The documents offered for printing alone (in the order of the pack).
    const std::vector<PackDocument>& Documents() const { return m_documents; }
    // Picks what Print... prints: -1 the whole pack, else a document of Documents().
    void ChooseDocument(int index);
    // Opens the print dialog for the whole pack or the chosen document, then prints; the window
    // says where it went. The outcome is kept for LastPrint().
    void Print();
    const PrintOutcome& LastPrint() const { return m_lastPrint; }

    QPdfDocument* Document() const { return m_document; }
    QPdfView* View() const { return m_view; }
    QComboBox* DocumentCombo() const { return m_documentsCombo; }
    QPushButton* PrintButton() const { return m_print; }
    QLabel* StatusLabel() const { return m_status; }

    // Called on the printer before the print dialog shows (tests point it at a file).
    std::function<void(QPrinter&)> preparePrinter;

private:
    void ShowPageNumber();
    PageSpan ChosenSpan() const;

    QPdfDocument* m_document = nullptr;
    QPdfView* m_view = nullptr;
    QSpinBox* m_page = nullptr;
    QLabel* m_pageCount = nullptr;
    QComboBox* m_documentsCombo = nullptr;
    QPushButton* m_print = nullptr;
    QLabel* m_status = nullptr;
    QString m_problem;
    std::vector<PackDocument> m_documents;
    PrintOutcome m_lastPrint;
};

} // namespace pelmar41
