// `pelmar41 --help`, `--version` and wrong command lines, run as a process without a display.
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

struct Case {
    QStringList args;
    int exitCode;
    QString out; // expected in standard output; "": nothing at all there
    QString err; // expected in standard error; "": nothing at all there
};

void ExpectHolds(const QString& stream, const QString& expected, const char* name) {
    if (expected.isEmpty()) {
        EXPECT_EQ(stream.toStdString(), "") << name << " should be empty";
    } else {
        EXPECT_TRUE(stream.contains(expected)) << name << ": " << stream.toStdString();
    }
}

TEST(CommandLineTest, HeadlessOptionsAndUsageErrors) {
    const Case cases[] = {
        {{"--version"}, 0, "Pelmar41 " PELMAR41_VERSION, ""},
        {{"-v"}, 0, "Pelmar41 " PELMAR41_VERSION, ""},
        {{"--help"}, 0, "Usage: pelmar41", ""},
        {{"-h"}, 0, "--version", ""},
        {{"no-such-command"}, 2, "", "unknown command 'no-such-command'"},
        {{"--no-such-option"}, 2, "", "Try 'pelmar41 --help'"},
        {{"--version", "extra"}, 0, "Pelmar41", ""},
    };
    // No display at all, and a platform that would fail without one: a QApplication would abort.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(PELMAR41_EXE), c.args);
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(process.exitCode(), c.exitCode) << err.toStdString();
        ExpectHolds(out, c.out, "standard output");
        ExpectHolds(err, c.err, "standard error");
    }
}

} // namespace
