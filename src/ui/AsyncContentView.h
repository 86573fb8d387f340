#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quelm {

// Shows asynchronously loaded content, or instead a spinner, an error with an optional
// "Try again", or an empty state with an optional "Refresh". It keeps no state of its own:
// the owner hands in its state on every change.
class AsyncContentView : public QWidget {
    Q_OBJECT
public:
    using Retry = std::function<QCoro::Task<void>()>;
    // Builds the content; called each time the content is shown again after another state.
    using Content = std::function<QWidget*(QWidget* parent)>;

    struct State {
        bool isLoading = false;
        std::optional<QString> error;
        bool isEmpty = false;
        QString emptyText;
        QString emptySymbol;
        Retry retry;

        static State loading() {
            State s;
            s.isLoading = true;
            return s;
        }
    };

    enum class Shown { Loading, Error, Empty, Content };

    AsyncContentView(State state, Content content, QWidget* parent = nullptr);

    void setState(State state);
    Shown shown() const { return m_shown; }
    // The built content while it is shown, else null.
    QWidget* contentWidget() const;

private:
    void rebuild();
    void startRetry();

    State m_state;
    Content m_content;
    Shown m_shown = Shown::Loading;
    QPointer<QWidget> m_current;
};

} // namespace quelm
