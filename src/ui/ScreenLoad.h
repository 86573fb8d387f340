#pragma once

#include "core/CancelToken.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace quelm {

// A screen's load: started each time the screen is shown, cancelled when it is hidden or
// destroyed. The load must not capture the screen: it may still be finishing when the
// screen is gone.
class ScreenLoad : public QObject {
    Q_OBJECT
public:
    using Load = std::function<QCoro::Task<void>(CancelToken cancel)>;

    ScreenLoad(QWidget* screen, Load load);
    ~ScreenLoad() override;

    // Starts the load again (cancelling the running one) while the screen is shown.
    void restart();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void cancel();

    Load m_load;
    std::optional<CancelToken> m_running;
};

} // namespace quelm
