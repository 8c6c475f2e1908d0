// main() of the widget tests: a QApplication on the offscreen platform, and settings and data
// folders of its own, new for every run, so that no test touches the user's settings and no run
// sees what an earlier one left. Each test starts with no log open: the process's open log is
// emptied before it, whatever the test before it left there.
#include "app/shell/AppIdentity.h"
#include "upload/link/LogDocument.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class EmptyLogBeforeEachTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& /*test*/) override {
        pelmar41::LogDocument::Process().Reset();
    }
};

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QTemporaryDir home;
    if (!home.isValid()) {
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    pelmar41::SetApplicationIdentity();
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new EmptyLogBeforeEachTest);
    return RUN_ALL_TESTS();
}
