#include "app/Startup.h"

#include "app/Program.h"
#include "shell/ShellResources.h"
#include "shell/SingleInstance.h"
#include "ui/AppStyle.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace quelm {

Startup::Startup(QWidget* frame, QObject* parent)
    : QObject(parent)
    , m_instance(new SingleInstance(QString(), this)) {
    QApplication::setStyle(new AppStyle);
    installTranslations(QLocale());

    const QList<QUrl> links = SingleInstance::linksFromArguments(QCoreApplication::arguments());
    connect(m_instance, &SingleInstance::becamePrimary, this, [this, frame, links] {
        m_program = std::make_unique<Program>(frame);
        m_program->app().start(links);
    });
    connect(m_instance, &SingleInstance::linksReceived, this, [this](const QList<QUrl>& received) {
        if (m_program) {
            m_program->app().openLinks(received);
        }
    });
    connect(m_instance, &SingleInstance::forwarded, this, [] {
        std::fputs("quelm is already running; handed over to it.\n", stderr);
        QCoreApplication::exit(0);
    });
    connect(m_instance, &SingleInstance::failed, this, [](const QString& reason) {
        std::fprintf(stderr, "quelm: cannot start: %s\n", qPrintable(reason));
        QCoreApplication::exit(1);
    });
    // Inside the event loop, so that an early answer can end it.
    QTimer::singleShot(0, m_instance, [this, links] { m_instance->start(links); });
}

// The program (a member) goes before the instance's socket (a child): its windows close first,
// as when the process ends.
Startup::~Startup() = default;

} // namespace quelm

QObject* quelmStartApplication(QWidget* frame) {
    return new quelm::Startup(frame);
}
