// Runs `pelmar41` as the agent would from a shell and collects what it said.
#pragma once

#include <QProcess>
#include <QStringList>
#include <string>

namespace pelmar41::test {

struct CliRun {
    int exitCode = -1; // -1 when the program was killed or did not end
    std::string out;
    std::string err;
};

// The program with the arguments; shellSetup, when given, is run by bash first (ulimit, trap).
inline CliRun RunCli(const QStringList& arguments, const QString& shellSetup = {}) {
    QProcess process;
    if (shellSetup.isEmpty()) {
        process.start(QStringLiteral(PELMAR41_EXE), arguments);
    } else {
        process.start(QStringLiteral("bash"),
                      QStringList{QStringLiteral("-c"),
                                  shellSetup + QStringLiteral("; exec \"$0\" \"$@\""),
                                  QStringLiteral(PELMAR41_EXE)} +
                          arguments);
    }
    CliRun run;
    if (!process.waitForFinished(120000)) {
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

} // namespace pelmar41::test
