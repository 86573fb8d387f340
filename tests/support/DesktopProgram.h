#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quelm::test {

// A helper program of the desktop (window manager, tray), ended with the test.
class DesktopProgram {
public:
    explicit DesktopProgram(const QString& program, const QStringList& arguments = {});
    ~DesktopProgram();
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;

    bool started() const { return m_started; }
    // Whether it still runs, and what it printed: for a failure's message.
    QString describe();

    // Whether a window manager has taken the screen: it is the one to publish the current desktop.
    static bool windowManagerAnswers();

private:
    QProcess m_process;
    bool m_started = false;
};

} // namespace quelm::test
