// Reading a report template: a workbook in the XML Spreadsheet 2003 format, of which only the
// worksheets' names and page layouts are taken.
#include "reports/engine/SheetLayout.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace pelmar41 {
namespace {

// The spreadsheet namespace qualifies the workbook's element names and most attributes; the excel
// namespace qualifies the page setup attributes read in ReadPageSetup.
const QString kSpreadsheetNs = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
const QString kExcelNs = QStringLiteral("urn:schemas-microsoft-com:office:excel");
// The largest row that a repeated-rows range read from the names may end at.
constexpr int kMaxTemplateRow = 1048576;

// Gives nothing both when the attribute is absent and when its text is not a number, so callers
// can fall back with value_or in either case.
std::optional<double> NumberAttribute(const QXmlStreamAttributes& attributes, const QString& ns,
                                      const QString& name) {
    if (!attributes.hasAttribute(ns, name)) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = attributes.value(ns, name).toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

// Walks one XML reader over the whole file. Each Read* method is entered positioned on its
// element's start tag and returns once readNextStartElement reaches that element's end tag, so the
// caller's loop resumes at the next sibling.
class TemplateReader {
public:
    explicit TemplateReader(QIODevice* device) : m_xml(device) {}

    // Empty on success, else the reason.
    QString Read(std::vector<TemplateSheet>& sheets) {
        // A file with no start element at all gives the parse error if there is one, and otherwise
        // the fallback reason.
        if (!m_xml.readNextStartElement()) {
            return ProblemOr(QStringLiteral("it holds no XML element"));
        }
        if (m_xml.name() != u"Workbook" || m_xml.namespaceUri() != kSpreadsheetNs) {
            return QStringLiteral("it is not an XML Spreadsheet 2003 workbook");
        }
        // Children other than worksheets are skipped whole. A worksheet without a name is given
        // "Sheet" and its position among the sheets read, so the third worksheet becomes "Sheet3".
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"Worksheet" && m_xml.namespaceUri() == kSpreadsheetNs) {
                sheets.push_back(ReadWorksheet());
                if (sheets.back().name.empty()) {
                    sheets.back().name = "Sheet" + std::to_string(sheets.size());
                }
            } else {
                m_xml.skipCurrentElement();
            }
        }
        // A parse error met partway through is reported even when some worksheets were already
        // read; the fallback is never used here because hasError is true.
        if (m_xml.hasError()) {
            return ProblemOr({});
        }
        if (sheets.empty()) {
            return QStringLiteral("it holds no worksheet");
        }
        return {};
    }

private:
    // A parse error, when there is one, takes priority over the caller's own reason, because it
    // says where the file went wrong.
    QString ProblemOr(const QString& fallback) const {
        if (!m_xml.hasError()) {
            return fallback;
        }
        return QStringLiteral("it is not well-formed XML (line %1: %2)")
            .arg(m_xml.lineNumber())
            .arg(m_xml.errorString());
    }

    TemplateSheet ReadWorksheet() {
        TemplateSheet sheet;
        // The name is read before descending, while the worksheet's own start tag is still
        // current. Child elements are then matched by local name only, not by namespace.
        sheet.name = m_xml.attributes()
                         .value(kSpreadsheetNs, QStringLiteral("Name"))
                         .toString()
                         .toStdString();
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"Table") {
                ReadTable(sheet.layout);
            } else if (m_xml.name() == u"Names") {
                ReadNames(sheet.layout);
            } else if (m_xml.name() == u"WorksheetOptions") {
                ReadOptions(sheet.layout);
            } else {
                m_xml.skipCurrentElement();
            }
        }
        return sheet;
    }

    // The sheet's names: Print_Titles "=Sheet1!R12:R13" gives the rows repeated on every page.
    void ReadNames(SheetLayout& layout) {
        // Takes only the trailing row reference. "=Sheet1!R12:R13" gives 12 and 13, and
        // "=Sheet1!R5" gives 5 and 5.
        static const QRegularExpression rows(QStringLiteral("!?R(\\d+)(?::R(\\d+))?$"));
        while (m_xml.readNextStartElement()) {
            const QXmlStreamAttributes attributes = m_xml.attributes();
            if (m_xml.name() == u"NamedRange" &&
                attributes.value(kSpreadsheetNs, QStringLiteral("Name")) == u"Print_Titles") {
                const QRegularExpressionMatch match =
                    rows.match(attributes.value(kSpreadsheetNs, QStringLiteral("RefersTo")));
                if (match.hasMatch()) {
                    const int first = match.captured(1).toInt();
                    const int last =
                        match.captured(2).isEmpty() ? first : match.captured(2).toInt();
                    // A reversed or out-of-range pair leaves the layout unchanged. When more than
                    // one Print_Titles name passes this test, the last one read wins.
                    if (first >= 1 && last >= first && last <= kMaxTemplateRow) {
                        layout.repeatRowsFirst = first;
                        layout.repeatRowsLast = last;
                    }
                }
            }
            // Runs for every child, matched or not, so that the reader leaves the child before
            // looking for the next sibling.
            m_xml.skipCurrentElement();
        }
    }

    void ReadTable(SheetLayout& layout) {
        // Only a positive default width replaces the layout's default.
        if (const auto width = NumberAttribute(m_xml.attributes(), kSpreadsheetNs,
                                               QStringLiteral("DefaultColumnWidth"));
            width && *width > 0) {
            layout.defaultColumnWidthPt = *width;
        }
        // A column without Index follows the last one placed. Index 3 with Span 2 covers columns
        // 3, 4 and 5, and the next column without Index is then 6. Index and Span are truncated to
        // whole numbers.
        int nextColumn = 1;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != u"Column") {
                m_xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes attributes = m_xml.attributes();
            const int column = static_cast<int>(
                NumberAttribute(attributes, kSpreadsheetNs, QStringLiteral("Index"))
                    .value_or(nextColumn));
            const int span = static_cast<int>(
                NumberAttribute(attributes, kSpreadsheetNs, QStringLiteral("Span")).value_or(0));
            const auto width = NumberAttribute(attributes, kSpreadsheetNs, QStringLiteral("Width"));
            // An out-of-range entry is ignored and does not move nextColumn. An entry with no
            // width, or a negative width, still moves nextColumn but sets no widths.
            if (column >= 1 && span >= 0 && column + span <= 16384) {
                for (int c = column; c <= column + span; ++c) {
                    if (width && *width >= 0) {
                        layout.columnWidthsPt[c] = *width;
                    }
                }
                nextColumn = column + span + 1;
            }
            m_xml.skipCurrentElement();
        }
    }

    void ReadOptions(SheetLayout& layout) {
        // FitToPage and the Print counts may come in either order, so they are collected first and
        // applied after the loop.
        bool fitToPage = false;
        std::optional<int> fitWidth;
        std::optional<int> fitHeight;
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == u"PageSetup") {
                ReadPageSetup(layout);
            } else if (name == u"FitToPage") {
                fitToPage = true;
                m_xml.skipCurrentElement();
            } else if (name == u"Print") {
                while (m_xml.readNextStartElement()) {
                    const auto item = m_xml.name();
                    bool ok = false;
                    // readElementText consumes the whole item, so an item whose text is not an
                    // integer can simply be passed over.
                    const int value = m_xml.readElementText().trimmed().toInt(&ok);
                    if (!ok) {
                        continue;
                    }
                    if (item == u"FitWidth") {
                        fitWidth = value;
                    } else if (item == u"FitHeight") {
                        fitHeight = value;
                    } else if (item == u"PaperSizeIndex" && value > 0 && value < 256) {
                        layout.paperSize = value;
                    } else if (item == u"Scale" && value >= 10 && value <= 400) {
                        layout.scalePercent = value;
                    }
                }
            } else {
                m_xml.skipCurrentElement();
            }
        }
        // The fit counts apply only when FitToPage is present; a missing count means one page, and
        // a negative one is clamped to 0.
        if (fitToPage) {
            layout.fitToPagesWide = std::max(0, fitWidth.value_or(1));
            layout.fitToPagesTall = std::max(0, fitHeight.value_or(1));
        }
    }

    void ReadPageSetup(SheetLayout& layout) {
        while (m_xml.readNextStartElement()) {
            const QXmlStreamAttributes attributes = m_xml.attributes();
            const auto name = m_xml.name();
            if (name == u"Layout") {
                // A missing Orientation attribute compares unequal to Landscape, so it sets
                // portrait.
                layout.landscape = attributes.value(kExcelNs, QStringLiteral("Orientation"))
                                       .compare(u"Landscape", Qt::CaseInsensitive) == 0;
            } else if (name == u"PageMargins") {
                PageMargins& margins = layout.margins;
                // Each margin the element leaves out keeps its current value.
                margins.left = NumberAttribute(attributes, kExcelNs, QStringLiteral("Left"))
                                   .value_or(margins.left);
                margins.right = NumberAttribute(attributes, kExcelNs, QStringLiteral("Right"))
                                    .value_or(margins.right);
                margins.top = NumberAttribute(attributes, kExcelNs, QStringLiteral("Top"))
                                  .value_or(margins.top);
                margins.bottom = NumberAttribute(attributes, kExcelNs, QStringLiteral("Bottom"))
                                     .value_or(margins.bottom);
            } else if (name == u"Header") {
                layout.margins.header =
                    NumberAttribute(attributes, kExcelNs, QStringLiteral("Margin"))
                        .value_or(layout.margins.header);
            } else if (name == u"Footer") {
                layout.margins.footer =
                    NumberAttribute(attributes, kExcelNs, QStringLiteral("Margin"))
                        .value_or(layout.margins.footer);
                // A Footer element without Data clears any footer read earlier.
                layout.footer =
                    attributes.value(kExcelNs, QStringLiteral("Data")).toString().toStdString();
            }
            // Also leaves elements that were not matched, so that unknown ones are skipped.
            m_xml.skipCurrentElement();
        }
    }

    QXmlStreamReader m_xml;
};

} // namespace

// A column with no width of its own from the template's columns uses the sheet default.
double SheetLayout::ColumnWidthPt(int column) const {
    const auto found = columnWidthsPt.find(column);
    return found != columnWidthsPt.end() ? found->second : defaultColumnWidthPt;
}

TemplateReadResult ReadWorkbookTemplate(const std::string& path) {
    TemplateReadResult result;
    const QString fileName = QString::fromStdString(path);
    // Clears any sheets read before the failure, so a failed result never carries partial sheets,
    // and puts the path and reason into the error.
    const auto fail = [&](const QString& reason) {
        result.sheets.clear();
        result.error = "cannot open the template \"" + path + "\": " + reason.toStdString();
        return result;
    };
    // Missing files and folders are checked before opening so that the error gives a specific
    // reason instead of the open error's text.
    const QFileInfo info(fileName);
    if (!info.exists()) {
        return fail(QStringLiteral("the file does not exist"));
    }
    if (info.isDir()) {
        return fail(QStringLiteral("it is a folder"));
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(file.errorString());
    }
    TemplateReader reader(&file);
    if (const QString problem = reader.Read(result.sheets); !problem.isEmpty()) {
        return fail(problem);
    }
    return result;
}

} // namespace pelmar41
