// Runs the Python of the tests (PELMAR41_PYTHON, else /usr/bin/python3) on a script.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace pelmar41::test {

// Standard output of `python -c script args...`; a failure of the test when Python fails.
inline QByteArray RunPython(const QString& script, const QStringList& args) {
    QProcess python;
    const QByteArray configured = qgetenv("PELMAR41_PYTHON");
    python.start(configured.isEmpty() ? QStringLiteral("/usr/bin/python3") : QString(configured),
                 QStringList{QStringLiteral("-c"), script} + args);
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput();
}

} // namespace pelmar41::test
