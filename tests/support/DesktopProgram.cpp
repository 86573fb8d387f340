/*
 * Starts a desktop helper program as a child process and stops it when the object is destroyed.
 * describe reports whether it still runs and what it printed, and windowManagerAnswers asks
 * xdotool for the current desktop.
 */
#include "support/DesktopProgram.h"

#include <QStandardPaths>

namespace quelm::test {

DesktopProgram::DesktopProgram(const QString& program, const QStringList& arguments) {
    // A program not found on the path is never started, so started() stays false and the
    // destructor finds nothing running.
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        return;
    }
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program, arguments);
    m_started = m_process.waitForStarted(5000);
}

DesktopProgram::~DesktopProgram() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // The program gets three seconds to end on terminate before it is killed.
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

QString DesktopProgram::describe() {
    // Stdout and stderr are merged, and only the last 1500 characters are kept.
    const QString output = QString::fromLocal8Bit(m_process.readAll()).right(1500);
    if (m_process.state() == QProcess::NotRunning) {
        return QStringLiteral("exited with %1: %2").arg(m_process.exitCode()).arg(output);
    }
    return QStringLiteral("running: %1").arg(output);
}

bool DesktopProgram::windowManagerAnswers() {
    QProcess query;
    query.start(QStringLiteral("xdotool"), {QStringLiteral("get_desktop")});
    return query.waitForFinished(10000) && query.exitStatus() == QProcess::NormalExit &&
           query.exitCode() == 0;
}

} // namespace quelm::test
