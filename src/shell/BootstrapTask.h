#pragma once

#include "core/CancelToken.h"

#include <QObject>

#include <optional>

class QWidget;

namespace quelm {

class AppState;

// The start-up sign-in as a root window runs it: started each time the window is shown
// (only the first start does the work), cancelled when the window hides or goes. A start-up
// cancelled that way is not over, so while this window is still showing it starts it
// again: the window that began it may hide while another one waits on it.
class BootstrapTask : public QObject {
    Q_OBJECT
public:
    BootstrapTask(AppState& state, QWidget* window);
    ~BootstrapTask() override;

    void start();
    void cancel();

private:
    void resumeIfAbandoned();

    AppState& m_state;
    QWidget* m_window;
    std::optional<CancelToken> m_token;
    QMetaObject::Connection m_resume;
};

} // namespace quelm
