#include "shell/panels/QuickAskController.h"

#include "appstate/AppState.h"
#include "shell/ScreenRegistry.h"
#include "service/SettingsFile.h"

#include <QEvent>
#include <QSettings>
#include <QTimer>

#include <utility>

namespace quelm {

namespace {
// Settings files already hold the width under this name.
const QString kWidthKey = QStringLiteral("spotlight.width");
} // namespace

QuickAskController::QuickAskController(const ScreenRegistry& screens, QObject* parent)
    : QObject(parent)
    , m_screens(screens) {}

QuickAskController::~QuickAskController() {
    // Out of m_panel before it goes: this controller filters the panel's events while the panel
    // is destroyed, and must not take the half-destroyed widget for a panel then.
    delete std::exchange(m_panel, nullptr).data();
}

double QuickAskController::storedWidth() {
    bool ok = false;
    const double width = SettingsFile::open().value(kWidthKey).toDouble(&ok);
    return ok ? width : kDefaultWidth;
}

void QuickAskController::makePanel() {
    QPointer<QuickAskController> self(this);
    QWidget* content = m_screens.makeQuickAsk(
        *m_state,
        [self] {
            if (self) {
                self->hide();
            }
        },
        [self] {
            if (self) {
                emit self->openInMainWindowRequested();
            }
        },
        nullptr);
    if (!content) {
        return;
    }
    m_panel = new SpotlightPanel(content);
    m_panel->setObjectName(QStringLiteral("quickAskPanel"));
    m_panel->setWindowTitle(tr("Ask quelm"));
    m_panel->setMinimumSize(kMinWidth, kMinHeight);
    m_panel->resize(qMax(int(storedWidth()), kMinWidth), qMax(content->sizeHint().height(), kMinHeight));
    connect(m_panel, &SpotlightPanel::deactivated, this, &QuickAskController::hide);
    connect(m_panel, &SpotlightPanel::escapePressed, this, &QuickAskController::hide);
    emit panelMade(m_panel);
    // The content asks for a new layout whenever its preferred height may have changed.
    content->installEventFilter(this);
    m_panel->installEventFilter(this);
}

void QuickAskController::show() {
    if (!m_state) {
        return;
    }
    if (!m_panel) {
        makePanel();
        if (!m_panel) {
            return;
        }
    }
    m_panel->present(kFadeInMs);
    // Fitted once visible, so a reopened panel never keeps the height of its last showing.
    fitToContent();
}

void QuickAskController::hide() {
    if (m_panel) {
        m_panel->dismiss(kFadeOutMs);
    }
}

void QuickAskController::toggle() {
    if (m_panel && m_panel->isVisible() && !m_panel->isDismissing()) {
        hide();
    } else {
        show();
    }
}

void QuickAskController::fitToContent() {
    m_fitQueued = false;
    if (!m_panel || !m_panel->isVisible()) {
        return;
    }
    const QRect area = SpotlightPanel::screenAreaUnderMouse();
    const int cap = qMax(kMinHeight, area.height() - kBottomOffset - kTopHeadroom);
    const int preferred = m_panel->content()->sizeHint().height();
    const int height = qBound(kMinHeight, preferred, cap);
    const int width = qMax(int(storedWidth()), kMinWidth);
    m_fitting = true;
    m_panel->setGeometry(area.x() + (area.width() - width) / 2,
                         area.y() + area.height() - kBottomOffset - height, width, height);
    m_fitting = false;
}

void QuickAskController::persistWidth() {
    const double width = m_panel->width();
    if (qAbs(width - storedWidth()) > 0.5) {
        SettingsFile::open().setValue(kWidthKey, width);
    }
}

bool QuickAskController::eventFilter(QObject* watched, QEvent* event) {
    if (m_panel && watched == m_panel->content() && event->type() == QEvent::LayoutRequest && !m_fitQueued) {
        m_fitQueued = true;
        QTimer::singleShot(0, this, &QuickAskController::fitToContent);
    } else if (m_panel && watched == m_panel && event->type() == QEvent::Resize && !m_fitting &&
               m_panel->isVisible()) {
        // Only the user's resizing is remembered, never the panel's own fitting.
        persistWidth();
        if (!m_fitQueued) {
            m_fitQueued = true;
            QTimer::singleShot(0, this, &QuickAskController::fitToContent);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quelm
