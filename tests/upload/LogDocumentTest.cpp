#include "upload/link/LogDocument.h"

#include "upload/link/UploadGlobals.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace pelmar41 {
namespace {

// The process-wide strings are the open log's own texts, not copies kept in step with it.
TEST(LogDocument, TheGlobalStringsAreTheOpenLogsTexts) {
    LogDocument& open = LogDocument::Process();
    EXPECT_EQ(&g_strLogText, &open.Text());
    EXPECT_EQ(&g_strSerialNo, &open.SerialNo());

    LogSnapshot::Replace("A banner\r\n", "P41A1");
    const SharedText::ReadMark shown = g_strLogText.Mark();
    g_strLogText.Append("Z2025-03-14 08:15:02 PT 0.000mg/L +23.5C\r\n");
    g_strSerialNo.Assign("P41A2");
    const LogDocument::TextAndSerialNo taken = open.TakeText();
    EXPECT_EQ(taken.text.ToString(), "A banner\r\nZ2025-03-14 08:15:02 PT 0.000mg/L +23.5C\r\n");
    EXPECT_EQ(taken.serialNo, "P41A2");

    // A reader that showed the old log starts again from the new one's beginning.
    open.Replace("A new banner\r\n", "");
    SharedText::ReadMark mark = shown;
    std::string read;
    EXPECT_TRUE(g_strLogText.ReadNew(mark, read));
    EXPECT_EQ(read, "A new banner\r\n");
    EXPECT_TRUE(g_strSerialNo.Empty());
    open.Replace({}, {});
}

// The tables stay with the log until new ones are set; one who holds them keeps them whole.
TEST(LogDocument, HoldsTheTablesWithTheirFirstLineAndSerialNumber) {
    LogDocument document;
    EXPECT_EQ(document.Tables().tables, nullptr);
    auto tables = std::make_shared<ReportTables>();
    tables->recordCount = 7;
    document.SetTables(tables, 3, "P41A7");
    const LogTables held = document.Tables();
    EXPECT_EQ(held.tables, tables);
    EXPECT_EQ(held.firstLine, 3);
    EXPECT_EQ(held.serialNo, "P41A7");

    // A new log (an upload's banner): the old log's tables go with its text; who held them keeps
    // them whole.
    document.Replace("A banner\r\n", "P41A8");
    EXPECT_EQ(document.Tables().tables, nullptr);
    EXPECT_EQ(held.tables->recordCount, 7);
    document.SetTables(tables, 3, "P41A8");

    document.SetTables(nullptr, 5, "P41A9");
    const LogTables none = document.Tables();
    EXPECT_EQ(none.tables, nullptr);
    EXPECT_EQ(none.firstLine, 1);
    EXPECT_EQ(none.serialNo, "");
    EXPECT_EQ(held.tables->recordCount, 7);
}

// A log opened while another thread reads: every read sees one log's text, serial number and
// tables together, never the text of one with the tables of the other.
TEST(LogDocument, AnOpenedLogIsReadWhole) {
    LogDocument document;
    struct Log {
        std::string text, serialNo;
        std::shared_ptr<ReportTables> tables = std::make_shared<ReportTables>();
    };
    Log logs[2] = {{"A first log\r\n", "P41A1"}, {"A second, longer log\r\n", "P41A2"}};
    logs[0].tables->recordCount = 1;
    logs[1].tables->recordCount = 2;
    constexpr int kOpens = 2000;
    std::atomic<int> opened = 0;
    std::thread opener([&] {
        for (int i = 0; i < kOpens; ++i) {
            const Log& log = logs[i % 2];
            document.Open(log.text, log.serialNo, {log.tables, 1, log.serialNo});
            ++opened;
        }
    });
    while (opened < kOpens) {
        const LogDocument::Whole read = document.Take();
        if (!read.tables.tables) {
            ASSERT_TRUE(read.text.ToString().empty());
            continue;
        }
        const Log& expected = logs[read.tables.tables->recordCount - 1];
        ASSERT_EQ(read.text.ToString(), expected.text);
        ASSERT_EQ(read.serialNo, expected.serialNo);
        ASSERT_EQ(read.tables.serialNo, expected.serialNo);
    }
    opener.join();
    EXPECT_EQ(document.Take().tables.tables->recordCount, 2);
    document.Reset();
    const LogDocument::Whole none = document.Take();
    EXPECT_TRUE(none.text.ToString().empty());
    EXPECT_EQ(none.tables.tables, nullptr);
}

// A reader on another thread sees whole appends only, and text and serial number that belong
// together: the serial number is set before each line that names it.
TEST(LogDocument, ReadersSeeTextAndSerialNumberThatBelongTogether) {
    LogDocument document;
    constexpr int kLines = 2000;
    std::thread writer([&document] {
        for (int i = 0; i < kLines; ++i) {
            document.SerialNo().Assign(std::to_string(i));
            document.Text().Append("line " + std::to_string(i) + "\n");
        }
    });
    int lastLines = 0;
    while (lastLines < kLines) {
        const LogDocument::TextAndSerialNo taken = document.TakeText();
        const std::string text = taken.text.ToString();
        ASSERT_TRUE(text.empty() || text.back() == '\n');
        int lines = 0;
        for (const char c : text) {
            lines += c == '\n' ? 1 : 0;
        }
        ASSERT_GE(lines, lastLines);
        if (lines > 0) {
            // The last line's number was the serial number when it was written; the serial
            // number may have moved on to the next line's by now, never further.
            const int serial = std::stoi(taken.serialNo);
            ASSERT_GE(serial, lines - 1);
            ASSERT_LE(serial, lines);
        }
        lastLines = lines;
    }
    writer.join();
}

} // namespace
} // namespace pelmar41
