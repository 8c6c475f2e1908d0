// The review's charts (their series against the tallies) and the window on the offscreen
// platform: opened from the view, filters, a click on a month, zooming, going to a line, exports.
#include "review/ui/ReviewWindow.h"

#include "ReviewLog.h"
#include "app/shell/CTavrinView.h"
#include "app/shell/CommandIds.h"
#include "review/charts/ReadingsLayer.h"
#include "review/charts/ReviewCharts.h"
#include "review/charts/WeekdayHourGrid.h"
#include "review/model/EventTable.h"
#include "review/ui/EventTableModel.h"
#include "tests/app/GuiTestSupport.h"

#include <QBarSet>
#include <QChartView>
#include <QComboBox>
#include <QLineSeries>
#include <QListWidget>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace pelmar41::test {
namespace {

using namespace review;

// Returns the first series of the given type, and of the given name if one is passed; nullptr if
// none matches, so callers assert before using it.
template <typename Series> Series* FindSeries(QChart& chart, const QString& name = {}) {
    for (QAbstractSeries* series : chart.series()) {
        auto* typed = qobject_cast<Series*>(series);
        if (typed != nullptr && (name.isEmpty() || typed->name() == name)) {
            return typed;
        }
    }
    return nullptr;
}

// The chart's own drawing item of a type (the readings' dots, the weekday grid).
template <typename Item> const Item* ChildItem(const QChart& chart) {
    // childItems lists only the chart's direct children. QGraphicsItem is not a QObject, so the
    // type is tested with dynamic_cast rather than qobject_cast.
    for (QGraphicsItem* child : chart.childItems()) {
        if (const auto* item = dynamic_cast<const Item*>(child)) {
            return item;
        }
    }
    return nullptr;
}

TEST(ReviewCharts, MonthChartSeriesCountEachMonthsEvents) {
    const ReviewModel model = ReviewOf(MixedLog());
    const std::unique_ptr<QChart> chart = MakeMonthChart(model);
    auto* bars = FindSeries<QStackedBarSeries>(*chart);
    ASSERT_NE(bars, nullptr);
    // By hand, one bar set a kind of event named as a person would (not the log's label), one
    // value a month (January, February, March).
    const std::pair<QString, QList<qreal>> expected[] = {
        {"Test fail", {2, 0, 0}}, {"Retest fail", {1, 0, 0}},    {"Retest refused", {1, 0, 0}},
        {"No power", {0, 0, 1}},  {"Remove handset", {0, 0, 1}}, {"Bypass", {0, 0, 1}},
        {"Lockout", {0, 0, 1}},
    };
    // One bar set per month series, each with one value per month, February's zeros included.
    ASSERT_EQ(bars->count(), static_cast<int>(std::size(expected)));
    for (int s = 0; s < bars->count(); ++s) {
        const QBarSet* set = bars->barSets()[s];
        const auto& [label, values] = expected[s];
        EXPECT_EQ(set->label(), label);
        QList<qreal> found;
        for (int month = 0; month < set->count(); ++month) {
            found.append(set->at(month));
        }
        EXPECT_EQ(found, values) << label.toStdString();
    }
    // The tests line: passed and failed tests and retests of each month.
    auto* tests = FindSeries<QLineSeries>(*chart);
    ASSERT_NE(tests, nullptr);
    // x is the month's index and y its tests, the same 4, 0 and 1 as the model's month rows.
    EXPECT_EQ(tests->points(), (QList<QPointF>{{0, 4}, {1, 0}, {2, 1}}));
}

TEST(ReviewCharts, ReadingsAndWeekdayHourCharts) {
    const ReviewModel model = ReviewOf(MixedLog());
    const std::unique_ptr<QChart> readings = MakeReadingsChart(model);
    const auto* layer = ChildItem<ReadingsLayer>(*readings);
    ASSERT_NE(layer, nullptr);
    QList<qreal> failedValues;
    for (const QPointF& point : layer->Failed().points) {
        failedValues.append(point.y());
    }
    // The layer plots readings in the unit itself: the model's 120 thousandths become 0.12. The
    // failed points are TF, RF, TF in log order, and the passed ones are PR (0) and PT (0.01).
    EXPECT_EQ(failedValues, (QList<qreal>{0.12, 0.09, 0.2}));
    ASSERT_EQ(layer->Passed().points.size(), 2);
    EXPECT_EQ(layer->Passed().points[1].y(), 0.01);
    const QPointF* failedAt = &layer->Failed().points[2];
    // The point's time reads back on the date axis as the record's date and time.
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(failedAt->x())),
              QDateTime(QDate(2025, 1, 10), QTime(23, 5)));
    auto* time = qobject_cast<QValueAxis*>(readings->axes(Qt::Horizontal).front());
    ASSERT_NE(time, nullptr);
    // The time axis runs from midnight of the first record's day to midnight after the last
    // record's day: 2025-03-01 ends the axis at 2025-03-02 00:00.
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time->min())),
              QDateTime(QDate(2025, 1, 6), QTime(0, 0)));
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time->max())),
              QDateTime(QDate(2025, 3, 2), QTime(0, 0)));

    const std::unique_ptr<QChart> grid = MakeWeekdayHourChart(model);
    const auto* item = ChildItem<WeekdayHourGrid>(*grid);
    ASSERT_NE(item, nullptr);
    // All zeros, except the model's three failed records at [weekday from Monday][hour].
    WeekHourCounts expected{};
    expected[0][22] = 2; // Monday 22:10 and 22:30
    expected[4][23] = 1; // Friday 23:05
    EXPECT_EQ(item->Counts(), expected);
}

class ReviewWindowTest : public ::testing::Test {
protected:
    // Gives the view the text with CR removed, so each text block is one log line. Gives it the
    // parsed tables too, with the upload's first line and the serial number, as an upload would.
    void Open(const std::string& text) {
        contents = ReadLogText(text);
        // fromLatin1 maps each byte to one character, so no byte can break a line or merge two,
        // and block numbers keep matching log lines.
        view.setPlainText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))
                              .remove(QLatin1Char('\r')));
        view.SetReportTables(std::make_shared<const ReportTables>(contents.tables),
                             contents.uploadFirstLine, contents.serialNo);
    }

    // Runs the review command on the view and returns the window it keeps. A second call returns
    // the same window, which later tests rely on.
    ReviewWindow& Window() {
        EXPECT_TRUE(view.OnCmdMsg(ID_REVIEW_EVENTS, CCmdTarget::Call::Execute));
        ReviewWindow* window = view.ReviewWindow();
        EXPECT_NE(window, nullptr);
        return *window;
    }

    // Reads one column of the rows the window's table shows, in the order it shows them.
    std::vector<std::string> Column(const ReviewWindow& window, review::Column column) {
        std::vector<std::string> cells;
        for (const std::uint32_t row : window.Table().Rows()) {
            cells.push_back(CellText(window.Review(), row, column));
        }
        return cells;
    }

    LogTextContents contents;
    // The view owns the window, so it lives as long as each test.
    CTavrinView view;
};

TEST_F(ReviewWindowTest, AsksForAnUploadFirstAsTheReportsDo) {
    RecordingPresenter messages(view);
    // The first command runs before any tables are given. The second runs with empty tables. Each
    // gives its own message, and neither opens a window.
    EXPECT_TRUE(view.OnCmdMsg(ID_REVIEW_EVENTS, CCmdTarget::Call::Execute));
    view.SetReportTables(std::make_shared<const ReportTables>());
    EXPECT_TRUE(view.OnCmdMsg(ID_REVIEW_EVENTS, CCmdTarget::Call::Execute));
    EXPECT_EQ(messages.Messages(), (QStringList{"please upload data!", "upload data was null!"}));
    EXPECT_EQ(view.ReviewWindow(), nullptr);
}

TEST_F(ReviewWindowTest, FiltersFromTheControlsAndAClickOnAMonth) {
    Open(MixedLog());
    ReviewWindow& window = Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(window.isModal());
    EXPECT_EQ(window.Table().rowCount(), 13);

    window.SetSearchText(QStringLiteral("fail"));
    // "fail" matches the two TF records and the RF record whatever the case, the same search as
    // the model's text filter.
    EXPECT_EQ(Column(window, review::Column::Line), (std::vector<std::string>{"3", "4", "6"}));
    window.SetSearchText({});
    window.SetTypeGroup(1); // non-compliant events
    EXPECT_EQ(window.Table().rowCount(), 10);

    // A click on March's bar (index 2) picks the month.
    window.ChartTabs().setCurrentIndex(0);
    QChartView& months = window.ChartView(0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&months));
    auto* bars = FindSeries<QStackedBarSeries>(*months.chart());
    // Category 2 at value 0.5 lies inside March's stacked bar, since its lowest non-empty set, No
    // power, reaches 1. The click keeps the group filter and adds the month, so only March's
    // non-compliant records stay.
    const QPointF inBar = months.chart()->mapToPosition(QPointF(2, 0.5), bars);
    QTest::mouseClick(months.viewport(), Qt::LeftButton, {}, months.mapFromScene(inBar));
    EXPECT_EQ(window.Table().Filter().month, "2025-03");
    EXPECT_EQ(Column(window, review::Column::Line),
              (std::vector<std::string>{"9", "10", "11", "12", "13", "14"}));
}

TEST_F(ReviewWindowTest, DoubleClickMovesTheViewToTheLine) {
    // Two uploads in one text: the review covers the second, at the lines the view shows.
    Open(LogText({EventLine("2025-01-01 10:00:00", "PT")}) + MixedLog());
    ReviewWindow& window = Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.SetSearchText(QStringLiteral("bypass"));
    ASSERT_EQ(window.Table().rowCount(), 1);
    const QTableView& table = window.TableView();
    // Column 1 is the date cell. A click selects the row before the double-click that moves the
    // view.
    const QRect cell = table.visualRect(table.model()->index(0, 1));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    // Block numbers count from 0, so one is added to compare with a log line.
    EXPECT_EQ(view.textCursor().blockNumber() + 1, 14);
    EXPECT_TRUE(view.textCursor().block().text().startsWith("Z2025-03-01 07:07:00 BP"));

    // The findings too: the unknown code on line 18.
    QListWidget& findings = window.FindingsList();
    const QList<QListWidgetItem*> unknown =
        findings.findItems(QStringLiteral("line 18: Damaged record"), Qt::MatchStartsWith);
    ASSERT_EQ(unknown.size(), 1);
    view.moveCursor(QTextCursor::Start);
    QTest::mouseClick(findings.viewport(), Qt::LeftButton, {},
                      findings.visualItemRect(unknown[0]).center());
    QTest::mouseDClick(findings.viewport(), Qt::LeftButton, {},
                       findings.visualItemRect(unknown[0]).center());
    EXPECT_EQ(view.textCursor().blockNumber() + 1, 18);
}

TEST_F(ReviewWindowTest, FollowsNewTablesAndResetsTheZoom) {
    Open(MixedLog());
    ReviewWindow& window = Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.ChartTabs().setCurrentIndex(1);
    QChartView& readings = window.ChartView(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&readings));
    auto* time = qobject_cast<QValueAxis*>(readings.chart()->axes(Qt::Horizontal).front());
    auto* reading = qobject_cast<QValueAxis*>(readings.chart()->axes(Qt::Vertical).front());
    ASSERT_NE(time, nullptr);
    ASSERT_NE(reading, nullptr);
    // The full ranges are kept so the reset can be checked against them exactly.
    const qreal fullMin = time->min();
    const qreal fullMax = time->max();
    const qreal fullTop = reading->max();
    // Drag a box over the middle of the plot area: both axes zoom in.
    const QRectF area = readings.chart()->plotArea();
    // A box a fifth of the plot's width and height on each side of its centre, dragged from lower
    // left to upper right, narrows the time and the reading axes together.
    const QPoint from = readings.mapFromScene(area.center() - QPointF(area.width() / 5, 0) +
                                              QPointF(0, area.height() / 5));
    const QPoint to = readings.mapFromScene(area.center() + QPointF(area.width() / 5, 0) -
                                            QPointF(0, area.height() / 5));
    QTest::mousePress(readings.viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(readings.viewport(), to);
    QTest::mouseRelease(readings.viewport(), Qt::LeftButton, {}, to);
    EXPECT_GT(time->min(), fullMin);
    EXPECT_LT(time->max(), fullMax);
    // The reading axis starts at 0 when not zoomed, so a zoom into the middle moves its floor
    // above 0.
    EXPECT_GT(reading->min(), 0);
    EXPECT_LT(reading->max(), fullTop);
    window.ResetReadingsZoom();
    EXPECT_EQ(time->min(), fullMin);
    EXPECT_EQ(time->max(), fullMax);
    EXPECT_EQ(reading->min(), 0);
    EXPECT_EQ(reading->max(), fullTop);

    // New tables go to the window already open: the same window now shows the new log's two
    // records and its single month.
    Open(LogText({EventLine("2025-05-01 10:00:00", "PT"), EventLine("2025-05-01 11:00:00", "TF")}));
    EXPECT_EQ(&window, view.ReviewWindow());
    EXPECT_EQ(window.Table().rowCount(), 2);
    EXPECT_EQ(window.Review().months.size(), 1U);
}

TEST_F(ReviewWindowTest, ExportsTheFilteredTableFindingsAndCharts) {
    Open(MixedLog());
    ReviewWindow& window = Window();
    window.SetTypeGroup(3); // failed tests and retests
    const QTemporaryDir dir;
    // Each export returns an empty string when it succeeds, so any message fails the test.
    ASSERT_EQ(window.ExportTableCsv(dir.filePath("t.csv")), QString());
    QFile csv(dir.filePath("t.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count("\r\n"), 4); // heading and three rows
    ASSERT_EQ(window.ExportFindings(dir.filePath("f.txt")), QString());
    QFile findings(dir.filePath("f.txt"));
    ASSERT_TRUE(findings.open(QIODevice::ReadOnly));
    // The leading line break shows the finding is not the file's first line; the heading line
    // comes first.
    EXPECT_TRUE(findings.readAll().contains("\nline 15: Damaged record: unknown event code"));
    // Charts 0 to 2 are months, readings and the weekday-hour grid. The file's extension picks PNG
    // or PDF, checked by loading the image and by the PDF's opening bytes.
    for (int chart = 0; chart < 3; ++chart) {
        const QString png = dir.filePath(QStringLiteral("c%1.png").arg(chart));
        const QString pdf = dir.filePath(QStringLiteral("c%1.pdf").arg(chart));
        ASSERT_EQ(window.ExportChart(chart, png), QString());
        ASSERT_EQ(window.ExportChart(chart, pdf), QString());
        EXPECT_FALSE(QImage(png).isNull());
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith("%PDF-"));
    }
    // The charts stay in the window after an export.
    EXPECT_EQ(window.ChartView(0).chart()->scene(), window.ChartView(0).scene());
}

// Two clients' reviews are never mixed up: the window, every chart, the findings text and the
// suggested file names carry the interlock's serial number and the log's months.
TEST_F(ReviewWindowTest, SaysWhoseLogItIsInTheTitleChartsAndFileNames) {
    Open(MixedLog());
    ReviewWindow& window = Window();
    // The identity is the header's serial number and the first and last months of the log.
    const QString identity = QStringLiteral("AB12CD34EF56GH7 (2025-01 to 2025-03)");
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Review Events - ") + identity);
    for (int chart = 0; chart < 3; ++chart) {
        EXPECT_TRUE(window.ChartView(chart).chart()->title().contains(identity))
            << window.ChartView(chart).chart()->title().toStdString();
    }
    // The file-name tag holds the same identity, with hyphens in place of spaces and parentheses.
    const QString tag = QStringLiteral("AB12CD34EF56GH7-2025-01-to-2025-03-");
    EXPECT_EQ(window.SuggestedChartFile(0), tag + "months.png");
    EXPECT_EQ(window.SuggestedChartFile(2), tag + "weekday-hour.png");
    EXPECT_EQ(window.SuggestedTableFile(), tag + "events.csv");
    EXPECT_EQ(window.SuggestedFindingsFile(), tag + "findings.txt");
    const QTemporaryDir dir;
    ASSERT_EQ(window.ExportFindings(dir.filePath("f.txt")), QString());
    QFile findings(dir.filePath("f.txt"));
    ASSERT_TRUE(findings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(findings.readAll().startsWith("Integrity findings of " + identity.toUtf8() + "\n"));
}

// A log running years ahead has a finding per record: the pane shows the run once, and wraps.
TEST_F(ReviewWindowTest, FindingsOfOneKindInARowShowOnce) {
    // After a 2025 record, three records dated 2039 each give a "Date out of range" finding.
    // Findings of one kind on consecutive lines show as one item naming the line range, the count
    // and the first record.
    Open(LogText({EventLine("2025-01-06 08:00:00", "PT"), EventLine("2039-01-01 08:00:00", "PT"),
                  EventLine("2039-01-02 08:00:00", "PT"), EventLine("2039-01-03 08:00:00", "PT")}));
    ReviewWindow& window = Window();
    QListWidget& findings = window.FindingsList();
    ASSERT_EQ(findings.count(), 1);
    EXPECT_TRUE(findings.item(0)->text().startsWith(
        QStringLiteral("lines 4 to 6: Date out of range (3 records), the first: dated 2039-01-01")))
        << findings.item(0)->text().toStdString();
    // The tooltip repeats the whole text, and the item keeps the run's first line, 4, in UserRole.
    EXPECT_EQ(findings.item(0)->toolTip(), findings.item(0)->text());
    EXPECT_EQ(findings.item(0)->data(Qt::UserRole).toInt(), 4);
    EXPECT_TRUE(findings.wordWrap());
}

// Before a report of a log with integrity findings, the status line says so, once for that log.
TEST_F(ReviewWindowTest, AReportOfALogWithFindingsSaysSoOnce) {
    RecordingPresenter presenter(view);
    int shown = 0;
    // Counts each report shown, and keeps every status text the view sends.
    presenter.onReport = [&shown](const WorkbookModel&, const ReportInfo&) { ++shown; };
    QStringList status;
    QObject::connect(&view, &CTavrinView::statusChanged,
                     [&status](const QString& text) { status.append(text); });
    Open(MixedLog());
    // The window's review gives the number of findings the status message should state.
    const std::size_t count = Window().Review().findings.size();
    ASSERT_GT(count, 1U);
    view.OnExceptionalEvents();
    view.OnCumulativeMonthlySummary();
    // Both reports are shown, but the status message comes only once for the log.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(status, QStringList{QStringLiteral("this log has %1 integrity findings: Reports > "
                                                 "Review Events")
                                      .arg(count)});
    status.clear();
    // A new log without findings gives no message: the once-per-log message belongs to the log
    // with findings, not the view.
    Open(LogText({EventLine("2025-01-06 08:00:00", "PT")})); // nothing to find
    view.OnExceptionalEvents();
    EXPECT_TRUE(status.isEmpty()) << status.join('|').toStdString();
}

} // namespace
} // namespace pelmar41::test
