/*
 * Implements the shared cancellation flag. cancel() sets it once and emits the signal, which runs
 * every callback connected through onCancel. A callback registered after cancellation is queued
 * for the next event-loop turn instead.
 */
#include "core/CancelToken.h"

#include "core/errors/URLError.h"

#include <QTimer>

namespace quelm {

CancelToken::CancelToken()
    : m_state(std::make_shared<CancelSignal>()) {}

void CancelToken::cancel() const {
    // A repeated cancel() returns here, so the signal is emitted only once per shared state.
    if (m_state->cancelled) {
        return;
    }
    m_state->cancelled = true;
    // Keep the state alive while receivers run, even if they drop their tokens.
    auto keep = m_state;
    emit keep->cancelled_();
}

bool CancelToken::isCancelled() const {
    return m_state->cancelled;
}

void CancelToken::throwIfCancelled() const {
    if (m_state->cancelled) {
        throw URLError(URLError::Code::Cancelled);
    }
}

QMetaObject::Connection CancelToken::onCancel(QObject* context, std::function<void()> fn) const {
    if (m_state->cancelled) {
        // Already cancelled: fn is posted to context rather than called inline, and an empty
        // connection is returned since there is nothing to disconnect.
        QTimer::singleShot(0, context, std::move(fn));
        return {};
    }
    return QObject::connect(m_state.get(), &CancelSignal::cancelled_, context, std::move(fn));
}

bool isCancellation(const std::exception& e) {
    const auto* err = dynamic_cast<const URLError*>(&e);
    return err && err->code() == URLError::Code::Cancelled;
}

} // namespace quelm
