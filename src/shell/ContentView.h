#pragma once

#include "appstate/AppState.h"

#include <QPointer>
#include <QWidget>

namespace quelm {

class PersistedFlag;
class ScreenRegistry;

// The root of a window by sign-in state: the spinner while a sign-in runs (with Cancel while
// the browser sign-in waits), the sign-in screen, the error with "Try again", or the signed-in
// split view. The page is replaced only when the state's case changes; a new error text updates
// the error page in place.
class ContentView : public QWidget {
    Q_OBJECT
public:
    enum class Page { Loading, Login, Error, Shell };

    ContentView(AppState& state, const ScreenRegistry& screens, PersistedFlag* sidebarCollapsed = nullptr,
                QWidget* parent = nullptr);

    Page page() const { return m_page; }
    QWidget* currentPage() const { return m_current; }
    static QString pageName(Page page);

signals:
    void pageChanged(quelm::ContentView::Page page);

private:
    void follow();
    void showPage(Page page);
    void tryAgain();

    AppState& m_state;
    const ScreenRegistry& m_screens;
    PersistedFlag* m_sidebarCollapsed;
    Page m_page = Page::Loading;
    bool m_built = false;
    QPointer<QWidget> m_current;
};

} // namespace quelm
