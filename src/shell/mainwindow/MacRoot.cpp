#include "shell/mainwindow/MacRoot.h"

#include "appstate/AppState.h"
#include "shell/AppDelegate.h"
#include "shell/BootstrapTask.h"
#include "shell/ContentView.h"
#include "shell/GlobalHotKey.h"
#include "shell/MenuCommands.h"
#include "shell/PersistedFlag.h"
#include "ui/WindowPlacement.h"
#include "service/SettingsFile.h"

#include <QMenuBar>
#include <QSettings>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quelm {

namespace {

// The sign-in screen asks for the dark appearance; its picture covers all but the menu bar.
QPalette darkMenuPalette(const QPalette& base) {
    QPalette p = base;
    p.setColor(QPalette::Window, QColor(0x1c, 0x1b, 0x22));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xf2));
    p.setColor(QPalette::Button, QColor(0x1c, 0x1b, 0x22));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xf2));
    p.setColor(QPalette::Base, QColor(0x26, 0x25, 0x2d));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xf2));
    return p;
}

} // namespace

MacRoot::MacRoot(AppState& state, const ScreenRegistry& screens, GlobalHotKey& hotKey, AppDelegate& delegate,
                 const MenuCommands& commands, PersistedFlag& sidebarCollapsed, QWidget* frame)
    : QMainWindow(frame)
    , m_state(state)
    , m_hotKey(hotKey)
    , m_delegate(delegate)
    , m_bootstrap(new BootstrapTask(state, this)) {
    setObjectName(QStringLiteral("mainWindow"));
    if (frame) {
        setWindowFlags(Qt::Widget);
        if (!frame->layout()) {
            auto* layout = new QVBoxLayout(frame);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        frame->layout()->addWidget(this);
    }
    window()->setWindowTitle(QStringLiteral("quelm"));
    commands.populate(menuBar());
    m_content = new ContentView(state, screens, &sidebarCollapsed, this);
    setCentralWidget(m_content);
    const auto followPage = [this](ContentView::Page page) {
        menuBar()->setPalette(page == ContentView::Page::Login ? darkMenuPalette(menuBar()->palette())
                                                               : QPalette());
    };
    connect(m_content, &ContentView::pageChanged, this, followPage);
    followPage(m_content->page());
    restoreFrame();
}

MacRoot::~MacRoot() {
    // Quitting deletes the window while it shows; it reopens where it was.
    if (isVisible()) {
        saveFrame();
    }
}

QString MacRoot::geometryKey() {
    return WindowPlacement::mainWindowKey();
}

void MacRoot::restoreFrame() {
    // Inside the launcher's frame, the frame has been placed before this window existed.
    if (!isWindow()) {
        return;
    }
    WindowPlacement::restoreMainWindow(this, SettingsFile::open().value(geometryKey()).toByteArray());
}

void MacRoot::saveFrame() const {
    SettingsFile::open().setValue(geometryKey(), window()->saveGeometry());
}

void MacRoot::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    // The start-up sign-in, tied to this window being shown.
    m_bootstrap->start();

    // Appear-time wiring: links that waited for a window go out after the start-up began.
    m_delegate.setAppState(&m_state);
}

void MacRoot::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    if (!event->spontaneous()) {
        saveFrame();
        m_bootstrap->cancel();
    }
}

} // namespace quelm
