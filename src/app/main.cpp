#include "app/FontConfigWarmUp.h"
#include "app/Program.h"
#include "shell/ShellResources.h"
#include "shell/SingleInstance.h"
#include "ui/AppStyle.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    quelm::FontConfigWarmUp fonts;
    QApplication app(argc, argv);
    QApplication::setStyle(new quelm::AppStyle);
    QApplication::setOrganizationName(QStringLiteral("quelm"));
    QApplication::setApplicationName(QStringLiteral("quelm"));
    QApplication::setApplicationDisplayName(QStringLiteral("quelm"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quelm"));
    QApplication::setWindowIcon(quelm::appIcon());
    quelm::installTranslations(QLocale());

    const QList<QUrl> links = quelm::SingleInstance::linksFromArguments(QCoreApplication::arguments());
    quelm::SingleInstance instance;
    std::unique_ptr<quelm::Program> program;

    QObject::connect(&instance, &quelm::SingleInstance::becamePrimary, &app, [&] {
        fonts.wait();
        program = std::make_unique<quelm::Program>();
        program->app().start(links);
    });
    QObject::connect(&instance, &quelm::SingleInstance::linksReceived, &app,
                     [&](const QList<QUrl>& received) {
                         if (program) {
                             program->app().openLinks(received);
                         }
                     });
    QObject::connect(&instance, &quelm::SingleInstance::forwarded, &app, [] {
        std::fputs("quelm is already running; handed over to it.\n", stderr);
        QCoreApplication::exit(0);
    });
    QObject::connect(&instance, &quelm::SingleInstance::failed, &app, [](const QString& reason) {
        std::fprintf(stderr, "quelm: cannot start: %s\n", qPrintable(reason));
        QCoreApplication::exit(1);
    });
    // Inside the event loop, so that an early answer can end it.
    QTimer::singleShot(0, &instance, [&] { instance.start(links); });

    const int code = app.exec();
    program.reset();
    return code;
}
