// Runs `pelmar41` on a data folder of its own, with settings of its own, and collects what it
// said: the history's command-line tests build on it.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <string>

namespace pelmar41::test {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// `pelmar41` started on a data folder of its own, not waited for.
inline std::unique_ptr<QProcess> StartPelmar41(const std::filesystem::path& dataFolder,
                                               const QStringList& args) {
    auto program = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PELMAR41_DATA_DIR"),
                       QString::fromStdString(dataFolder.string()));
    // Settings of its own: no History/Database from the machine's user.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString((dataFolder / ".config").string()));
    program->setProcessEnvironment(environment);
    program->start(QStringLiteral(PELMAR41_EXE), args);
    return program;
}

// Waits for a started program to end and collects what it said.
inline ProgramRun Finished(QProcess& program) {
    ProgramRun run;
    if (program.waitForFinished(120000) && program.exitStatus() == QProcess::NormalExit) {
        run.exitCode = program.exitCode();
    }
    run.out = program.readAllStandardOutput().toStdString();
    run.err = program.readAllStandardError().toStdString();
    return run;
}

inline ProgramRun Pelmar41(const std::filesystem::path& dataFolder, const QStringList& args) {
    return Finished(*StartPelmar41(dataFolder, args));
}

inline bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace pelmar41::test
