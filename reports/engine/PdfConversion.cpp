#include "reports/engine/PdfConversion.h"

#include "platform/PrivateTemp.h"
#include "platform/ProcessGroups.h"
#include "platform/SafeWrite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <filesystem>

namespace pelmar41 {
namespace {

// LibreOffice gives up on nothing by itself; a run that takes longer than this is ended.
constexpr int kConversionTimeoutMs = 10 * 60 * 1000;
// How often a run that can be cancelled looks at its cancel flag.
constexpr int kCancelPollMs = 50;

// A fresh profile: marked as already started with this version, so that LibreOffice skips its
// first-start work (its graphics self-test alone takes seconds) and only converts.
constexpr char kProfileSettings[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>99.9</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

QString FindLibreOffice() {
    for (const QString& name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        if (QString found = QStandardPaths::findExecutable(name); !found.isEmpty()) {
            return found;
        }
    }
    return {};
}

bool WriteProfile(const QString& profileFolder) {
    if (!QDir().mkpath(profileFolder + QStringLiteral("/user"))) {
        return false;
    }
    QFile settings(profileFolder + QStringLiteral("/user/registrymodifications.xcu"));
    return settings.open(QIODevice::WriteOnly) &&
           settings.write(kProfileSettings, sizeof kProfileSettings - 1) ==
               static_cast<qint64>(sizeof kProfileSettings - 1);
}

// A whole PDF: it starts with the header and ends with the end-of-file marker.
bool IsWholePdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16) {
        return false;
    }
    if (!file.read(5).startsWith("%PDF-")) {
        return false;
    }
    file.seek(std::max<qint64>(0, file.size() - 64));
    return file.readAll().contains("%%EOF");
}

} // namespace

PdfResult ConvertWorkbooksToPdf(const std::vector<PdfJob>& jobs, const std::string& workFolder,
                                const std::atomic<bool>* cancel) {
    if (jobs.empty()) {
        return {};
    }
    const QString office = FindLibreOffice();
    if (office.isEmpty()) {
        return {std::string(kPdfNeedsLibreOffice)};
    }
    // One private folder for the run: LibreOffice's profile, and the PDFs it makes, which are then
    // copied into place one by one, each beside its target and renamed over it when whole.
    const PrivateFolder run(TempUse::LibreOffice, workFolder);
    const QString runPath = QFile::decodeName(run.path().c_str());
    const QString made = runPath + QStringLiteral("/pdf");
    // LibreOffice's own temporary files (lu*.tmp, a PDF while it is written) go into the run's
    // folder too, and go with it however the program ends.
    const QString ownTemporaries = runPath + QStringLiteral("/tmp");
    if (!run.ok() || !WriteProfile(runPath) || !QDir().mkpath(made) ||
        !QDir().mkpath(ownTemporaries)) {
        return {"cannot make a LibreOffice profile in \"" + workFolder + "\""};
    }

    QStringList arguments = {
        QStringLiteral("-env:UserInstallation=") +
            QUrl::fromLocalFile(runPath).toString(QUrl::FullyEncoded),
        QStringLiteral("--headless"),
        QStringLiteral("--norestore"),
        QStringLiteral("--nolockcheck"),
        QStringLiteral("--convert-to"),
        QStringLiteral("pdf"),
        QStringLiteral("--outdir"),
        made,
    };
    for (const PdfJob& job : jobs) {
        arguments << QString::fromStdString(job.workbookPath);
    }
    QProcess process;
    process.setProgram(office);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), ownTemporaries);
    process.setProcessEnvironment(environment);
    // Its own process group, so that the helpers LibreOffice starts end with it: the group is
    // killed when the conversion ends (a timeout too) and when the program is interrupted.
    process.setChildProcessModifier([] { LeadOwnProcessGroup(); });
    process.start();
    if (!process.waitForStarted()) {
        return {"cannot start LibreOffice (" + office.toStdString() +
                "): " + process.errorString().toStdString()};
    }
    const auto group = static_cast<pid_t>(process.processId());
    MakeProcessGroupLeader(group); // the same as the child does: whichever comes first
    const ProcessGroupEnder ender(group);
    // Waited for in short slices, so that a cancel ends the group at once; the run's folder (its
    // profile, its temporaries and any half-written PDF) goes when `run` does.
    QElapsedTimer running;
    running.start();
    while (!process.waitForFinished(kCancelPollMs) && process.state() != QProcess::NotRunning) {
        if (cancel != nullptr && cancel->load()) {
            KillProcessGroup(group);
            process.waitForFinished();
            return {std::string(kPdfConversionCancelled), true};
        }
        if (running.hasExpired(kConversionTimeoutMs)) {
            KillProcessGroup(group);
            process.waitForFinished();
            return {"LibreOffice did not finish converting to PDF within 10 minutes"};
        }
    }
    const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();

    std::string failed;
    for (const PdfJob& job : jobs) {
        const QString pdf = QDir(made).filePath(
            QFileInfo(QString::fromStdString(job.workbookPath)).completeBaseName() +
            QStringLiteral(".pdf"));
        QString problem;
        if (!IsWholePdf(pdf)) {
            problem = QStringLiteral("LibreOffice made no PDF of it");
        } else {
            problem = QString::fromStdString(
                ReplaceFileWithCopy(job.pdfPath, QFile::encodeName(pdf).toStdString()).error);
        }
        if (!problem.isEmpty()) {
            failed += (failed.empty() ? "" : "\n") + std::string("cannot write \"") + job.pdfPath +
                      "\": " + problem.toStdString();
        }
    }
    if (!failed.empty() && !said.isEmpty()) {
        failed += "\nLibreOffice said: " + said.toStdString();
    }
    return {failed};
}

} // namespace pelmar41
