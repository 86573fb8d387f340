#include "admin/AdminScreen.h"

#include "stores/admin/AdminStore.h"
#include "ui/ElidedLabel.h"
#include "ui/ListRowDelegate.h"
#include "ui/Style.h"

#include <QHBoxLayout>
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
    delete m_load;
}

void AdminScreen::setUpContainer(AsyncContentView::Content content) {
    m_container = new AsyncContentView(containerState(), std::move(content), this);
    m_container->setObjectName(QStringLiteral("adminContainer"));
    // The container takes the height under the title, so that the title stays at the top while
    // a spinner or an error, which do not grow, are shown.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_container, 1);
    // The load reads nothing of the screen after it has started: the store's loads take what
    // they need and report through the store.
    m_load = new ScreenLoad(
        this, [this](CancelToken cancel) { return load(std::move(cancel)); },
        startsLoadAtOnce() ? ScreenLoad::Start::AtOnce : ScreenLoad::Start::NextTurn);
}

void AdminScreen::updateContainer() {
    if (m_container) {
        m_container->setState(containerState());
    }
}

} // namespace quelm
