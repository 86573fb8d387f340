#include "shell/mainwindow/MacShell.h"

#include "appstate/AppState.h"
#include "core/Tasks.h"
#include "ui/DiscardWidget.h"
#include "ui/FocusHandOff.h"
#include "shell/PersistedFlag.h"
#include "shell/ScreenRegistry.h"
#include "shell/mainwindow/SectionDetail.h"
#include "shell/mainwindow/SidebarNav.h"
#include "shell/sidebar/HistoryListView.h"
#include "shell/sidebar/SidebarSectionRow.h"
#include "ui/Motion.h"
#include "ui/NavigationStack.h"
#include "stores/workspace/ProfileStore.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quelm {

namespace {
constexpr int kSidebarToggleMs = 200;
} // namespace

MacShell::MacShell(AppState& state, const ScreenRegistry& screens, PersistedFlag* sidebarCollapsed,
                   QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_screens(screens)
    , m_sidebarAnimation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("macShell"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Balanced columns: the sidebar takes its width from the detail, never overlays it.
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    m_sidebar = new SidebarNav(state, screens, m_splitter);
    m_sidebar->setMinimumWidth(kSidebarMin);
    m_sidebar->setMaximumWidth(kSidebarMax);
    m_splitter->addWidget(m_sidebar);

    auto* detailHolder = new QWidget(m_splitter);
    detailHolder->setObjectName(QStringLiteral("detailColumn"));
    // The detail sits on the content background, the sidebar on the window's.
    QPalette detailPalette = detailHolder->palette();
    detailPalette.setColor(QPalette::Window, detailPalette.color(QPalette::Base));
    detailHolder->setPalette(detailPalette);
    detailHolder->setAutoFillBackground(true);
    auto* detailLayout = new QVBoxLayout(detailHolder);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    m_splitter->addWidget(detailHolder);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({kSidebarIdeal, 1000});
    layout->addWidget(m_splitter);

    m_sidebarAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_sidebarAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_sidebar->setMaximumWidth(value.toInt()); });
    connect(m_sidebarAnimation, &QVariantAnimation::finished, this, [this] {
        if (m_sidebar->maximumWidth() == 0) {
            m_sidebar->hide();
        } else {
            m_sidebar->setMinimumWidth(kSidebarMin);
            m_sidebar->setMaximumWidth(kSidebarMax);
        }
    });
    if (sidebarCollapsed) {
        applySidebar(sidebarCollapsed->value(), false);
        connect(sidebarCollapsed, &PersistedFlag::valueChanged, this,
                [this](bool collapsed) { applySidebar(collapsed, true); });
        // Searching the history (Ctrl+F) brings a collapsed sidebar back for its search field.
        connect(&m_state, &AppState::focusHistorySearchRequestChanged, this, [this, sidebarCollapsed] {
            if (sidebarCollapsed->value()) {
                sidebarCollapsed->setValue(false);
                m_sidebar->searchField()->setFocus(Qt::ShortcutFocusReason);
            }
        });
    }

    // A control of the screen that goes with the keyboard, none of the screen left to take it,
    // hands it to the entrance: the section's row.
    connect(m_sidebar, &SidebarNav::selectedRowChanged, this,
            [detailHolder](SidebarSectionRow* row) { FocusHandOff::setFallback(detailHolder, row); });
    FocusHandOff::setFallback(detailHolder, m_sidebar->selectedRow());
    connect(&m_state, &AppState::selectedSectionChanged, this, &MacShell::rebuildDetail);
    rebuildDetail();
}

MacShell::~MacShell() {
    cancelProfileLoad();
}

void MacShell::rebuildDetail() {
    // The section is the detail's identity: a new section starts from a fresh root screen.
    QPointer<QWidget> old = m_detail;
    QWidget* focused = window()->focusWidget();
    // The keyboard follows a section change when it was on the screen that goes or on a
    // section row; in the history or its search it stays where the user works.
    const bool hadFocus = old && focused &&
                          (old == focused || old->isAncestorOf(focused) || qobject_cast<SidebarSectionRow*>(focused));
    QWidget* holder = m_splitter->widget(1);
    const AppState::Section section = m_state.selectedSection();
    // The chat screen pushes no screens, so it stands without a navigation stack.
    QWidget* detail =
        section == AppState::Section::Chat ? m_screens.makeScreen(section, m_state, holder) : nullptr;
    if (!detail) {
        detail = new NavigationStack(new SectionDetail(m_state, m_screens, section), holder);
    }
    m_detail = detail;
    holder->layout()->addWidget(m_detail);
    m_detail->show();
    // The keyboard moves before the old screen goes: left to Qt, it would pass to the control
    // after the old screen in the window's chain, the sidebar's "New chat".
    if (hadFocus) {
        if (section == AppState::Section::Chat) {
            m_state.requestInputFocus();
        }
        focused = window()->focusWidget();
        if (section != AppState::Section::Chat || !focused || old->isAncestorOf(focused) ||
            qobject_cast<SidebarSectionRow*>(focused)) {
            focusEntrance();
        }
    }
    discardWidget(old);
}

void MacShell::focusEntrance() {
    for (SidebarSectionRow* row : m_sidebar->sectionRows()) {
        if (row->isSelected() && row->isVisibleTo(window())) {
            row->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (m_state.selectedSection() == AppState::Section::Chat && m_sidebar->isVisibleTo(window())) {
        m_sidebar->historyList()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // With the sidebar hidden the screen holds the keyboard itself; Tab enters it from there.
    m_detail->setFocus(Qt::OtherFocusReason);
}

void MacShell::applySidebar(bool collapsed, bool animated) {
    m_sidebarAnimation->stop();
    const int duration = animated ? Motion::duration(kSidebarToggleMs) : 0;
    if (collapsed) {
        if (!m_sidebar->isVisible() && isVisible()) {
            return;
        }
        m_sidebar->setMinimumWidth(0);
        if (duration <= 0) {
            m_sidebar->setMaximumWidth(0);
            m_sidebar->hide();
            return;
        }
        m_sidebarAnimation->setDuration(duration);
        m_sidebarAnimation->setStartValue(m_sidebar->width());
        m_sidebarAnimation->setEndValue(0);
        m_sidebarAnimation->start();
        return;
    }
    m_sidebar->show();
    if (duration <= 0) {
        m_sidebar->setMinimumWidth(kSidebarMin);
        m_sidebar->setMaximumWidth(kSidebarMax);
        m_splitter->setSizes({kSidebarIdeal, qMax(1, m_splitter->width() - kSidebarIdeal)});
        return;
    }
    m_sidebar->setMinimumWidth(0);
    m_sidebarAnimation->setDuration(duration);
    m_sidebarAnimation->setStartValue(0);
    m_sidebarAnimation->setEndValue(kSidebarIdeal);
    m_sidebarAnimation->start();
}

void MacShell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) {
        return; // un-minimising the window is not showing the split view again
    }
    // The profile is fetched each time the split view is shown; the load belongs to it.
    cancelProfileLoad();
    CancelToken token;
    m_profileLoad = token;
    ProfileStore* store = m_state.profile();
    startTask(this, [store, token] { return store->load(token); });
}

void MacShell::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        cancelProfileLoad();
    }
}

void MacShell::cancelProfileLoad() {
    if (m_profileLoad) {
        m_profileLoad->cancel();
        m_profileLoad.reset();
    }
}

} // namespace quelm
