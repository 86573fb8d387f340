#include "service/auth/DefaultBrowser.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace quelm {

namespace {

// Where Qt would start xdg-open for the URL: its own platforms' services, without the portal a
// Flatpak or Snap sandbox goes through.
QString qtsXdgOpen() {
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland"))) {
        return {};
    }
    if (QFileInfo::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP")) {
        return {};
    }
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

} // namespace

bool DefaultBrowser::open(const QUrl& url, QObject* context, std::function<void()> failed) {
    const QString xdgOpen = qtsXdgOpen();
    if (xdgOpen.isEmpty()) {
        return QDesktopServices::openUrl(url);
    }
    // Kept until it ends, also past the sign-in that started it: xdg-open may wait for a browser
    // it started itself. That browser writes where this program does, not into a pipe nobody
    // reads once this one is gone.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, context,
                     [failed](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0) {
                             failed();
                         }
                     });
    QObject::connect(process, &QProcess::errorOccurred, context, [failed](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failed();
        }
    });
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            process->deleteLater();
        }
    });
    process->start(xdgOpen, {QString::fromUtf8(url.toEncoded())});
    return true;
}

} // namespace quelm
