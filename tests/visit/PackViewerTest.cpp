// The pack's own viewer and printing, on the real widgets (offscreen): the pages of a PDF shown
// and paged through, its documents as the manifest lists them, and printing through Qt's print
// dialog to a PDF file (Print to File), the whole pack or one document alone, read back.
#include "visit/ui/PackViewer.h"

#include "tests/app/GuiTestSupport.h"
#include "tests/visit/VisitTestSupport.h"
#include "visit/pack/VisitManifest.h"
#include "visit/ui/PdfPrinting.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::ModalWatcher;

// How many pixels of the image are dark (drawn, not paper).
int DarkPixels(const QImage& image) {
    int dark = 0;
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            dark += line[x] < 96 ? 1 : 0;
        }
    }
    return dark;
}

// A pack of three documents: a cover (1 page), forms (2 pages), a chart (1 landscape page), each
// page black in a part of its own, and the manifest that lists them.
class PackViewerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        QPdfWriter writer(Pdf());
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        for (int page = 1; page <= 4; ++page) {
            if (page > 1) {
                writer.setPageOrientation(page == 4 ? QPageLayout::Landscape
                                                    : QPageLayout::Portrait);
                writer.newPage();
            }
            painter.fillRect(QRect(40 * page, 40 * page, 200, 120), Qt::black);
        }
        painter.end();
        ManifestFacts facts;
        facts.serialNo = "P41A00000012345";
        facts.documents = {{"Visit cover", 1, 1},
                           {"Monthly Summary 2025-01", 2, 2},
                           {"Non-compliant events by month (chart)", 4, 1}};
        ASSERT_TRUE(WriteVisitManifest(Folder(), {}, facts).ok());
    }
    fs::path Folder() const { return m_folder.path().toStdString(); }
    QString Pdf() const { return m_folder.filePath(QStringLiteral("visit.pdf")); }

    QTemporaryDir m_folder;
};

TEST_F(PackViewerTest, ShowsThePagesAndPagesThroughThem) {
    PackViewer viewer(Pdf());
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    EXPECT_EQ(viewer.Problem(), QString());
    EXPECT_EQ(viewer.PageCount(), 4);
    EXPECT_EQ(viewer.CurrentPage(), 1);
    // The first page is drawn in the view: its black block shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return DarkPixels(viewer.View()->grab().toImage()) > 500; }))
        << "nothing drawn";
    viewer.NextPage();
    EXPECT_EQ(viewer.CurrentPage(), 2);
    QTest::keyClick(&viewer, Qt::Key_PageDown);
    EXPECT_EQ(viewer.CurrentPage(), 3);
    viewer.ShowPage(99); // kept inside the pack
    EXPECT_EQ(viewer.CurrentPage(), 4);
    QTest::keyClick(&viewer, Qt::Key_PageUp);
    EXPECT_EQ(viewer.CurrentPage(), 3);
    viewer.ShowPage(0);
    EXPECT_EQ(viewer.CurrentPage(), 1);
    const qreal fitted = viewer.Zoom();
    viewer.ZoomBy(2.0);
    EXPECT_DOUBLE_EQ(viewer.Zoom(), fitted * 2.0);
    EXPECT_EQ(viewer.CurrentPage(), 1);

    // The documents the manifest lists, offered for printing alone; choosing one shows it.
    ASSERT_EQ(viewer.Documents().size(), 3u);
    EXPECT_EQ(viewer.DocumentCombo()->count(), 4);
    EXPECT_EQ(viewer.DocumentCombo()->itemText(2),
              QStringLiteral("Monthly Summary 2025-01 (pages 2-3)"));
    viewer.ChooseDocument(2);
    EXPECT_EQ(viewer.CurrentPage(), 4);
}

TEST_F(PackViewerTest, APdfThatCannotBeReadIsSaidAndNothingIsOffered) {
    struct Case {
        const char* name;
        QByteArray bytes; // empty: no file at all
        const char* said;
    };
    const Case cases[] = {
        {"missing", {}, "there is no such file"},
        {"cut short", QByteArray("%PDF-1.4\n1 0 obj\n<<"), "it is no whole PDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = m_folder.filePath(QString::fromLatin1(c.name) + ".pdf");
        if (!c.bytes.isEmpty()) {
            QFile file(pdf);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        PackViewer viewer(pdf);
        EXPECT_EQ(viewer.PageCount(), 0);
        EXPECT_TRUE(viewer.Problem().contains(QString::fromLatin1(c.said)))
            << viewer.Problem().toStdString();
        EXPECT_EQ(viewer.StatusLabel()->text(), viewer.Problem());
        EXPECT_FALSE(viewer.PrintButton()->isEnabled());
    }
}

// Print... goes through Qt's print dialog (accepted as it opens, set to print to a file): the file
// written holds the pages asked for, drawn, each sheet turned as its page is.
TEST_F(PackViewerTest, PrintsTheWholePackOrOneDocumentToAFileThroughThePrintDialog) {
    struct Case {
        const char* name;
        int document; // -1: the whole pack
        std::vector<std::string> sizes;
    };
    const Case cases[] = {
        {"whole pack", -1, {"595 x 842", "595 x 842", "595 x 842", "842 x 595"}},
        {"forms alone", 1, {"595 x 842", "595 x 842"}},
        {"chart alone", 2, {"842 x 595"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = m_folder.filePath(QString::fromLatin1(c.name) + "-printed.pdf");
        PackViewer viewer(Pdf());
        viewer.preparePrinter = [&](QPrinter& printer) { printer.setOutputFileName(out); };
        viewer.ChooseDocument(c.document);
        QStringList dialogs;
        {
            const ModalWatcher watcher([&](QWidget& modal) {
                dialogs << modal.windowTitle();
                if (auto* dialog = qobject_cast<QPrintDialog*>(&modal)) {
                    dialog->accept();
                } else {
                    test::CloseModal(modal);
                }
            });
            viewer.PrintButton()->click();
        }
        ASSERT_EQ(dialogs.size(), 1) << dialogs.join("|").toStdString();
        EXPECT_TRUE(dialogs.front().startsWith(QStringLiteral("Service Visit - Print")));
        EXPECT_TRUE(viewer.LastPrint().printed) << viewer.LastPrint().error.toStdString();
        EXPECT_EQ(viewer.LastPrint().where, out);
        EXPECT_EQ(viewer.StatusLabel()->text(), QStringLiteral("Printed to %1.").arg(out));

        const test::PdfInfo info = test::ReadPdfInfo(out.toStdString());
        EXPECT_EQ(info.pageSizes, c.sizes);
        QPdfDocument printed;
        ASSERT_EQ(printed.load(out), QPdfDocument::Error::None);
        for (int page = 0; page < printed.pageCount(); ++page) {
            const QImage image = printed.render(page, (printed.pagePointSize(page) / 2).toSize());
            EXPECT_GT(DarkPixels(image), 100) << "page " << page + 1 << " is blank";
        }
    }
}

// Cancel in the print dialog prints nothing and says nothing went wrong.
TEST_F(PackViewerTest, ACancelledPrintWritesNothing) {
    const QString out = m_folder.filePath(QStringLiteral("cancelled.pdf"));
    PackViewer viewer(Pdf());
    viewer.preparePrinter = [&](QPrinter& printer) { printer.setOutputFileName(out); };
    {
        const ModalWatcher watcher;
        viewer.PrintButton()->click();
    }
    EXPECT_FALSE(viewer.LastPrint().printed);
    EXPECT_EQ(viewer.LastPrint().error, QString());
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
} // namespace pelmar41
