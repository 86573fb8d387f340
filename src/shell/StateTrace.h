#pragma once

#include <QObject>
#include <QString>

namespace quelm {

class AppState;
class ContentView;

// For end-to-end tests of the real binary: with QUELM_TRACE_STATE set, prints the sign-in
// state's case, the draft, the current workspace, the focused control and the page each
// window shows, one line each on standard
// output ("[StateTrace] …"). Off otherwise. Prints no token and no error text.
class StateTrace : public QObject {
    Q_OBJECT
public:
    static bool enabled();

    explicit StateTrace(AppState& state, QObject* parent = nullptr);
    void watch(ContentView* view, const QString& window);
    void line(const QString& text);

private:
    AppState& m_state;
    QString m_workspace;
};

} // namespace quelm
