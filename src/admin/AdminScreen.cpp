#include "admin/AdminScreen.h"

#include "stores/admin/AdminStore.h"
#include "core/Tasks.h"
#include "ui/ElidedLabel.h"
#include "ui/ListRowDelegate.h"
#include "ui/Style.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quelm {

AdminScreen::AdminScreen(AdminStore* store, QString title, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_title(std::move(title)) {
    setWindowTitle(m_title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Elided: a workspace's name from the service can be of any length, and a label would widen
    // the window to show it whole.
    auto* heading = new ElidedLabel(Qt::ElideRight, this);
    heading->setObjectName(QStringLiteral("screenTitle"));
    heading->setText(m_title);
    heading->setFont(Style::font(20, QFont::Bold));
    auto* headingRow = new QHBoxLayout;
    headingRow->setContentsMargins(ListRowDelegate::kInset + 12, 14, 16, 4);
    headingRow->addWidget(heading);
    layout->addLayout(headingRow);
}

AdminScreen::~AdminScreen() {
    // Cancelling can finish the load at once, and the store's news must not reach a screen whose
    // subclass is already gone.
    QObject::disconnect(store(), nullptr, this, nullptr);
    m_container = nullptr;
    cancelAppearance();
}

void AdminScreen::setUpContainer(AsyncContentView::Content content) {
    m_container = new AsyncContentView(containerState(), std::move(content), this);
    m_container->setObjectName(QStringLiteral("adminContainer"));
    // The container takes the height under the title, so that the title stays at the top while
    // a spinner or an error, which do not grow, are shown.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_container, 1);
}

void AdminScreen::updateContainer() {
    if (m_container) {
        m_container->setState(containerState());
    }
}

void AdminScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) {
        return; // the window coming back from the task bar is not the screen coming into view
    }
    cancelAppearance();
    const CancelToken cancel;
    m_appearance = cancel;
    if (startsLoadAtOnce()) {
        auto task = load(cancel);
        Q_UNUSED(task);
        return;
    }
    startTask(this, [this, cancel] { return load(cancel); });
}

void AdminScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        cancelAppearance();
    }
}

void AdminScreen::cancelAppearance() {
    if (m_appearance) {
        m_appearance->cancel();
        m_appearance.reset();
    }
}

} // namespace quelm
