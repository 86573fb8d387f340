#pragma once

#include <QObject>

#include <memory>

class QWidget;

namespace quelm {

class Program;
class SingleInstance;

// What the application module does once the launcher has loaded it: the application's style,
// icon and translations, then the single-instance check; the primary instance makes the
// program, whose main window fills the launcher's frame, and a later start hands its links over
// and ends the process.
class Startup : public QObject {
    Q_OBJECT
public:
    explicit Startup(QWidget* frame, QObject* parent = nullptr);
    ~Startup() override;

private:
    SingleInstance* m_instance;
    std::unique_ptr<Program> m_program;
};

} // namespace quelm

// The module's entry, looked up by name by the launcher: a Startup for the launcher's frame,
// which the launcher deletes before the application object.
extern "C" Q_DECL_EXPORT QObject* quelmStartApplication(QWidget* frame);
