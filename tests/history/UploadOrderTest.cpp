// Uploads are in the order their archives were written, also within one second, where the
// archives are numbered ("-2" ... "-10"): listed newest first, and each compared with the one
// written before it.
#include "history/catalogue/UploadHistory.h"
#include "tests/history/HistoryBackends.h"
#include "tests/history/HistoryFixture.h"

#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using test::Backend;

class UploadOrder : public ::testing::TestWithParam<Backend> {};

TEST_P(UploadOrder, ArchivesOfOneSecondAreInTheOrderWritten) {
    test::DataFolderFixture folder;
    // Eleven uploads in one second, each holding one record more than the one before.
    std::vector<std::string> times;
    std::vector<std::string> written;
    for (int i = 0; i < 11; ++i) {
        times.push_back("2025-01-01 08:" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                        ":00");
        written.push_back(folder.Archive("O1", 0, test::LogText("O1", times)));
    }
    ASSERT_TRUE(written[1].ends_with("-2.ch")) << written[1];
    ASSERT_TRUE(written[10].ends_with("-11.ch")) << written[10];
    test::RecordingHook hook;
    UploadHistory history(test::FreshLocation(GetParam(), folder.Path()), folder.Path(),
                          hook.Hook());
    ASSERT_TRUE(history.CatchUp(false).ok) << history.error();
    const auto uploads = history.Uploads("O1");
    ASSERT_TRUE(uploads) << history.error();
    ASSERT_EQ(uploads->size(), 11u);
    for (std::size_t i = 0; i < 11; ++i) {
        EXPECT_EQ((*uploads)[i].archivePath, written[10 - i]) << i;
    }
    // Each was compared with the one written just before it.
    ASSERT_EQ(hook.calls.size(), 10u);
    for (std::size_t i = 0; i < hook.calls.size(); ++i) {
        EXPECT_EQ(hook.calls[i], std::make_pair(i + 1, i + 2)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(History, UploadOrder,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), test::BackendName);

} // namespace
} // namespace pelmar41
