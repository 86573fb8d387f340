#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

namespace quelm {

class AppState;

// Receives the links opened on the "quelm" scheme (from the command line or from a later
// start) and hands each to AppState.handleURL in its own task, in order. Links that arrive
// before a main window has given it the state wait for it instead of being dropped, so a
// link that starts the app is followed once the start-up sign-in has begun.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);

    AppState* appState() const { return m_appState; }
    // Set each time a main window is shown; delivers the links that waited for it.
    void setAppState(AppState* state);

    void openURLs(const QList<QUrl>& urls);
    int pendingCount() const { return int(m_pending.size()); }

private:
    void dispatch(const QUrl& url);

    QPointer<AppState> m_appState;
    QList<QUrl> m_pending;
};

} // namespace quelm
