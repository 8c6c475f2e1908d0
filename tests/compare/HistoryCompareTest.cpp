/*
 * Tests RunHistoryCompare, which compares two saved uploads of a device and writes its findings
 * and errors to the given streams, along with the serial-number and archive-name helpers. Each
 * fixture test gets a fresh temporary folder. SavedUpload writes uploads as rendered event lines
 * in any display units, so records must be matched across units. The cases cover new and missing
 * records, relative archive paths given newest first and resolved against a data folder, an
 * unchanged log and a log with another serial number. They also cover paths that cannot be read,
 * which end with exit code 1 and only an error line.
 */
#include "history/compare/HistoryCompare.h"

#include "tests/TestFiles.h"
#include "tests/protocol/DeviceRecords.h"
#include "upload/protocol/EventLine.h"
#include "upload/protocol/EventRecord.h"
#include "upload/protocol/LogLines.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;

// A saved upload as the program writes it: banner, header and the rendered event lines.
std::string SavedUpload(const std::vector<test::Event>& events, DisplayUnits units) {
    // Renders each event as the program does and appends each line, with its line end, to one text
    // after the banner and header.
    std::string text = test::Banner() + test::Header();
    for (const test::Event& event : events) {
        const std::string record = test::EventRecord(event);
        std::array<std::uint8_t, kEventRecordLength> bytes{};
        std::memcpy(bytes.data(), record.data(), bytes.size());
        ApplyUnprintableRule(bytes);
        RenderEventLine(bytes, units, text);
    }
    return text;
}

class HistoryCompareTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep the folders of concurrent runs and of different tests
        // apart. Removing first clears anything left by an earlier run.
        m_folder = fs::path(::testing::TempDir()) /
                   ("history-compare-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    struct Run {
        int exitCode;
        std::string out;
        std::string err;
    };
    // Runs the comparison with no data folder and returns its exit code together with everything
    // written to each stream.
    static Run Compare(const fs::path& a, const fs::path& b) {
        std::ostringstream out;
        std::ostringstream err;
        const int exitCode = RunHistoryCompare(a, b, out, err);
        return {exitCode, out.str(), err.str()};
    }

    fs::path m_folder;
};

// Three records on the default date that differ in time. The middle one is a Test fail with its
// own reading, so dropping it makes one record missing.
const std::vector<test::Event> kVisit = {{.time = "08:00:00"},
                                         {.time = "09:00:00", .code = "TF", .reading = "0.4321"},
                                         {.time = "10:00:00"}};

TEST_F(HistoryCompareTest, TwoArchivesShownInOtherUnitsAreCompared) {
    const fs::path previous = m_folder / "AB12CD34EF56GH7-20251103-101500.ch";
    const fs::path current = m_folder / "AB12CD34EF56GH7-20251201-090000-2.ch";
    test::WriteFile(previous,
                    SavedUpload(kVisit, {ReadingUnit::Percent, TemperatureUnit::Celsius}));
    std::vector<test::Event> later = {
        kVisit[0], kVisit[2], {.date = "2025-12-01"}, {.date = "2025-12-01", .time = "09:00:00"}};
    test::WriteFile(current, SavedUpload(later, {ReadingUnit::MilligramsPerLitre,
                                                 TemperatureUnit::Fahrenheit}));

    // The day 2025-11-03 comes from the previous archive's name, since its records are dated
    // 2025-03-14.
    const Run run = Compare(previous, current);
    EXPECT_EQ(run.exitCode, 0);
    // A finding is a warning on the terminal too.
    EXPECT_EQ(run.err, "pelmar41: warning: Since the upload of 2025-11-03: 2 new records; 1 "
                       "record of that upload is missing.\n");
    EXPECT_NE(run.out.find("Previous upload: " + previous.string() +
                           " (serial number \"AB12CD34EF56GH7\", 3 records)\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Since the upload of 2025-11-03: 2 new records; 1 record of that "
                           "upload is missing.\n"),
              std::string::npos)
        << run.out;
    // The missing record named by its number and its line (banner and header come first).
    EXPECT_NE(run.out.find("Missing: 1 record of the previous upload (record 2, line 4), on "
                           "2025-03-14 09:00:00, is not in this upload (before record 2).\n"),
              std::string::npos)
        << run.out;
    // Both logs use the default header, so no serial-number mismatch may be reported.
    EXPECT_EQ(run.out.find("different serial numbers"), std::string::npos);
}

// The archives as `pelmar41 history` prints them (relative to the data folder), given newest
// first: found there, said, and compared in their recorded order.
TEST_F(HistoryCompareTest, ArchivesOfTheHistoryListNewestFirstAreComparedInTheirOrder) {
    // Relative names resolve against m_folder, the fifth argument. The newer upload is passed
    // first, so the comparison must say so on the error stream and still treat the older upload as
    // the previous one.
    const fs::path folder = m_folder / "AB12CD34EF56GH7";
    fs::create_directories(folder);
    const std::string older = "AB12CD34EF56GH7/AB12CD34EF56GH7-20251103-101500.ch";
    const std::string newer = "AB12CD34EF56GH7/AB12CD34EF56GH7-20251201-090000.ch";
    const DisplayUnits units{ReadingUnit::Percent, TemperatureUnit::Celsius};
    test::WriteFile(m_folder / older, SavedUpload(kVisit, units));
    // The newer upload lacks the Test fail record.
    test::WriteFile(m_folder / newer, SavedUpload({kVisit[0], kVisit[2]}, units));

    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunHistoryCompare(newer, older, out, err, m_folder), 0) << err.str();
    EXPECT_NE(err.str().find("pelmar41: " + (m_folder / older).string() +
                             " is the older upload: compared in their recorded order"),
              std::string::npos)
        << err.str();
    EXPECT_NE(out.str().find("Previous upload: " + (m_folder / older).string()), std::string::npos)
        << out.str();
    // The Test fail gone from the device, named with its own text.
    EXPECT_NE(out.str().find("    Missing: record 2, line 4: 2025-03-14 09:00:00 Test fail "),
              std::string::npos)
        << out.str();
    EXPECT_NE(err.str().find("pelmar41: warning: "), std::string::npos) << err.str();
}

TEST_F(HistoryCompareTest, AnUnchangedLogAndALogOfAnotherSerialNumber) {
    const fs::path saved = m_folder / "saved.txt"; // not an archive's name: the last record's day
    test::WriteFile(saved,
                    SavedUpload(kVisit, {ReadingUnit::GramsPerLitre, TemperatureUnit::Celsius}));
    Run run = Compare(saved, saved);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("Since the upload of 2025-03-14: 0 new records; nothing missing or "
                           "changed.\n"),
              std::string::npos)
        << run.out;

    const fs::path other = m_folder / "other.txt";
    // A log holding only a banner and a header with another serial number, and no records.
    test::WriteFile(other, test::Banner() + test::Header("ZZ99ZZ99ZZ99ZZ9"));
    run = Compare(saved, other);
    // Different serial numbers are reported on standard output and still end with exit code 0.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("The two logs name different serial numbers.\n"), std::string::npos);
    EXPECT_NE(run.out.find("the device's memory was cleared since."), std::string::npos);
}

// An absent file, a directory and a FIFO, each in either position, must end the comparison with
// exit code 1, nothing on standard output and an error naming that path.
TEST_F(HistoryCompareTest, AFileThatCannotBeReadEndsWithOneAndSaysWhich) {
    const fs::path saved = m_folder / "saved.txt";
    test::WriteFile(saved, SavedUpload(kVisit, {}));
    const fs::path fifo = m_folder / "fifo";
    // Creates the FIFO readable and writable by its owner only; the test stops if it cannot be
    // made.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path cases[] = {m_folder / "absent.ch", m_folder, fifo};
    for (const fs::path& unreadable : cases) {
        SCOPED_TRACE(unreadable);
        for (const auto& [a, b] : {std::pair(saved, unreadable), std::pair(unreadable, saved)}) {
            const Run run = Compare(a, b);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.out, "");
            // rfind from position 0 checks that the error starts with this prefix.
            EXPECT_EQ(run.err.rfind("pelmar41: cannot read " + unreadable.string() + ": ", 0), 0U)
                << run.err;
        }
    }
}

// A serial number shorter than its header field is one value wherever it is read: the saved log's
// reader, the comparison's and the device's framer all drop the padding.
TEST(SerialNumberTest, TheHeaderFieldsPaddingIsDroppedEverywhere) {
    // Seventeen characters of label, the five-character serial number and ten spaces of padding
    // make up the 32-character field.
    const std::string header = "C INTERLOCK S/N: AB123          ";
    ASSERT_EQ(header.size(), 32u);
    EXPECT_EQ(HeaderSerialNo(header), "AB123");
    // SerialNoOfField trims spaces at both ends but keeps inner ones, drops trailing NUL bytes,
    // and gives an empty string for a field of spaces alone.
    EXPECT_EQ(SerialNoOfField("  AB 12  "), "AB 12");
    EXPECT_EQ(SerialNoOfField(std::string("AB12\0\0\0", 7)), "AB12");
    EXPECT_EQ(SerialNoOfField("               "), "");
    const std::string text = test::Banner() + header + "\r\n";
    // A log of only a banner and this header gives the same trimmed serial number.
    EXPECT_EQ(ParseLogText(text).serialNo, "AB123");
}

TEST(ArchiveDayTest, TheDayInAnArchivesName) {
    // ArchiveDay reads YYYYMMDD from names shaped SERIAL-YYYYMMDD-HHMMSS.ch. A -n suffix, a
    // directory part or a %-escaped serial still give the day. Any other shape, such as a short
    // time, a .txt name or a suffix after .ch, gives an empty string.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/data/AB12/AB12-20251103-101500.ch", "2025-11-03"},
        {"AB12-20251103-101500-3.ch", "2025-11-03"},
        {"AB%2F12-20240229-000000.ch", "2024-02-29"},
        {"AB12.txt", ""},
        {"AB12-20251103-1015.ch", ""},
        {"AB12-20251103-101500.ch.bak", ""}};
    for (const auto& [path, day] : cases) {
        EXPECT_EQ(ArchiveDay(path), day) << path;
    }
}

} // namespace
} // namespace pelmar41
