#include "shell/settings/SettingsView.h"

#include "appstate/AppState.h"
#include "shell/ScreenRegistry.h"
#include "shell/settings/AccountPane.h"
#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace quelm {

SettingsView::SettingsView(AppState& state, const ScreenRegistry& screens, std::function<void()> activate,
                           QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(tr("Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    m_pane = new AccountPane(
        *state.session(), *state.session(),
        [&state, &screens] { return screens.isOffered(AppState::Section::Profile, state); },
        [&state, activate = std::move(activate)] {
            state.setSelectedSection(AppState::Section::Profile);
            if (activate) {
                activate();
            }
        },
        this);
    m_pane->setFixedSize(420, 220);
    layout->addWidget(m_pane, 0, Qt::AlignCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void SettingsView::showCentredOn(const QWidget* over) {
    const bool place = !isVisible();
    const auto centre = [this, over] {
        const bool onWindow = over && over->isVisible();
        if (QScreen* screen = onWindow ? over->screen() : QGuiApplication::primaryScreen()) {
            const QRect available = screen->availableGeometry();
            move(WindowPlacement::centredOn(onWindow ? over->frameGeometry() : available,
                                            frameGeometry().size(), available));
        }
    };
    if (place) {
        layout()->activate();
        centre();
        // The window opens with the keyboard on itself, not on its first button, "Sign out":
        // one Space would sign the user out. Tab reaches the buttons, with their focus ring.
        setFocus(Qt::OtherFocusReason);
    }
    const QSize before = frameGeometry().size();
    show();
    // The frame the window manager adds is known once the window exists: centred again with it.
    if (place && frameGeometry().size() != before) {
        centre();
    }
    raise();
    activateWindow();
}

void SettingsView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quelm
