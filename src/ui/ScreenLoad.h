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
    // When a load starts once the screen is shown: in the next turn, so that the showing turn
    // only draws, or in the showing turn itself, for a load that must empty what the screen
    // would otherwise draw (another item's data, an old error) before its first frame.
    enum class Start { NextTurn, AtOnce };

    ScreenLoad(QWidget* screen, Load load, Start when = Start::NextTurn);
    ~ScreenLoad() override;

    // Starts the load again (cancelling the running one) while the screen is shown.
    void restart();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void cancel();

    Load m_load;
    Start m_start;
    std::optional<CancelToken> m_running;
};

} // namespace quelm
