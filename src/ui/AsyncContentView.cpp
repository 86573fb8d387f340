#include "ui/AsyncContentView.h"

#include "ui/DiscardWidget.h"
#include "ui/FocusHandOff.h"
#include "ui/Spinner.h"
#include "ui/UnavailableView.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quelm {

namespace {

AsyncContentView::Shown choose(const AsyncContentView::State& state) {
    if (state.isLoading) {
        return AsyncContentView::Shown::Loading;
    }
    if (state.error) {
        return AsyncContentView::Shown::Error;
    }
    if (state.isEmpty) {
        return AsyncContentView::Shown::Empty;
    }
    return AsyncContentView::Shown::Content;
}

} // namespace

AsyncContentView::AsyncContentView(State state, Content content, QWidget* parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_content(std::move(content)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void AsyncContentView::setState(State state) {
    const Shown before = m_shown;
    m_state = std::move(state);
    // Content survives a state write that keeps it shown; every other panel follows the texts.
    if (before == Shown::Content && choose(m_state) == Shown::Content && m_current) {
        return;
    }
    rebuild();
}

QWidget* AsyncContentView::contentWidget() const {
    return m_shown == Shown::Content ? m_current.data() : nullptr;
}

void AsyncContentView::rebuild() {
    // The keyboard stays on this screen while its panel is replaced: held by the view itself
    // meanwhile. Left to Qt it would pass from the hidden panel to the next control of the
    // window, outside the screen.
    QWidget* focused = window()->focusWidget();
    const bool hadFocus = focused && (focused == this || isAncestorOf(focused));
    if (hadFocus) {
        setFocus(Qt::OtherFocusReason);
    }
    discardWidget(m_current);
    m_shown = choose(m_state);
    QWidget* next = nullptr;
    switch (m_shown) {
    case Shown::Loading: {
        next = new QWidget(this);
        next->setObjectName(QStringLiteral("asyncLoading"));
        auto* box = new QVBoxLayout(next);
        box->addWidget(new Spinner(32, next), 0, Qt::AlignCenter);
        break;
    }
    case Shown::Error: {
        auto* panel = new UnavailableView(QStringLiteral("exclamationmark.triangle"),
                                          tr("Something went wrong"), *m_state.error, this);
        panel->setObjectName(QStringLiteral("asyncError"));
        if (m_state.retry) {
            auto* button = panel->addAction(tr("Try again"));
            button->setObjectName(QStringLiteral("asyncRetry"));
            connect(button, &QPushButton::clicked, this, &AsyncContentView::startRetry);
        }
        next = panel;
        break;
    }
    case Shown::Empty: {
        auto* panel = new UnavailableView(m_state.emptySymbol, m_state.emptyText, QString(), this);
        panel->setObjectName(QStringLiteral("asyncEmpty"));
        if (m_state.retry) {
            auto* button = panel->addAction(tr("Refresh"));
            button->setObjectName(QStringLiteral("asyncRetry"));
            connect(button, &QPushButton::clicked, this, &AsyncContentView::startRetry);
        }
        next = panel;
        break;
    }
    case Shown::Content:
        next = m_content ? m_content(this) : new QWidget(this);
        break;
    }
    m_current = next;
    layout()->addWidget(next);
    // The view keeps the keyboard while the spinner shows. Another panel takes it from here
    // when it takes it itself (a list); never one of its controls, whose first may switch, sign
    // out or delete (after a workspace switch the profile's next "Switch" would take it). It
    // goes back to where the screen is entered, the fallback around the view (a section's row),
    // else the view keeps it; Tab goes on into the panel either way.
    if (hadFocus && m_shown != Shown::Loading) {
        next->show();
        if (next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::OtherFocusReason);
        } else if (QWidget* entrance = FocusHandOff::fallback(this)) {
            entrance->setFocus(Qt::OtherFocusReason);
        }
    }
}

void AsyncContentView::startRetry() {
    // Each press starts one more task; the owner's state tells what it did.
    Retry retry = m_state.retry;
    // On the next turn, as every task of the program starts, so the press's own handling ends first.
    QTimer::singleShot(0, this, [retry] {
        auto task = retry();
        Q_UNUSED(task);
    });
}

} // namespace quelm
