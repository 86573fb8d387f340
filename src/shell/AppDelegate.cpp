/*
 * Queues incoming links until an AppState is set, then starts one handleURL task per link in
 * arrival order.
 */
#include "shell/AppDelegate.h"

#include "appstate/AppState.h"
#include "core/Tasks.h"

namespace quelm {

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent) {}

void AppDelegate::setAppState(AppState* state) {
    m_appState = state;
    if (!m_appState) {
        return;
    }
    // Emptying the queue before dispatching means each waiting link is delivered once, even if
    // setAppState is called again.
    const QList<QUrl> waiting = std::exchange(m_pending, {});
    for (const QUrl& url : waiting) {
        dispatch(url);
    }
}

void AppDelegate::openURLs(const QList<QUrl>& urls) {
    // A destroyed state reads as null through QPointer, so links queue again for the next window.
    if (!m_appState) {
        m_pending += urls;
        return;
    }
    for (const QUrl& url : urls) {
        dispatch(url);
    }
}

void AppDelegate::dispatch(const QUrl& url) {
    // One task per link, started in order; none is awaited here.
    AppState* state = m_appState;
    startTask(state, [state, url] { return state->handleURL(url); });
}

} // namespace quelm
