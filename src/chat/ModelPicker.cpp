#include "chat/ModelPicker.h"

#include "stores/agentsettings/QuelmSettingsStore.h"
#include "ui/FocusRing.h"
#include "session/SessionStatus.h"
#include "core/Tasks.h"
#include "ui/Icons.h"
#include "ui/ScreenLoad.h"
#include "ui/Style.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace quelm {

namespace {

const QString kDefaultModel = QStringLiteral("claude-sonnet-4-6");

QCoro::Task<void> loadWhenAbsent(QPointer<QuelmSettingsStore> store, CancelToken cancel) {
    if (store && !store->settings()) {
        co_await store->load(cancel);
    }
}

QCoro::Task<void> selectOption(QPointer<QuelmSettingsStore> store, ModelOption option,
                               std::optional<QString> slug) {
    if (store) {
        co_await store->selectModel(option.id, option.engine, slug);
    }
}

} // namespace

ModelPicker::ModelPicker(const SessionStatus& session, QuelmSettingsStore* settings, const QFont& font,
                         QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_store(settings) {
    setObjectName(QStringLiteral("modelPicker"));
    auto* row = new QHBoxLayout(this);
    // Room for the focus ring around the text.
    row->setContentsMargins(5, 2, 5, 2);
    row->setSpacing(4);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("modelPickerText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(font);
    Style::setTextColor(m_text, Style::primary());
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    m_chevron = new QLabel(this);
    m_chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron.down"), 9, Style::primary(0.7)));
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    // Its ideal size in both directions: never stretched, never cut.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_load = new ScreenLoad(this, [store = QPointer<QuelmSettingsStore>(m_store)](CancelToken cancel) {
        return loadWhenAbsent(store, cancel);
    });
    connect(m_store, &QuelmSettingsStore::settingsChanged, this, &ModelPicker::update);
    connect(m_store, &Store::loadErrorChanged, this, &ModelPicker::update);
    connect(m_store, &Store::isLoadingChanged, this, &ModelPicker::update);
    connect(&m_session, &SessionStatus::authStatusChanged, this, [this] { update(); });
    update();
}

ModelPicker::~ModelPicker() = default;

bool ModelPicker::isMenu() const {
    return m_session.isAdmin();
}

QString ModelPicker::currentModelKey() const {
    if (const auto settings = m_store->settings()) {
        return ModelOption::selectionKey(*settings);
    }
    // Until the settings arrive, and after they failed to, the default model stands in; the next
    // showing of the header tries again.
    return ModelOption::selectionKey(kDefaultModel, std::nullopt, std::nullopt);
}

QString ModelPicker::displayText() const {
    const QString key = currentModelKey();
    if (const auto option = ModelOption::option(key)) {
        return QString(option->label).remove(QStringLiteral("Claude "));
    }
    return tr("Auto");
}

void ModelPicker::update() {
    m_text->setText(displayText());
    const bool menu = isMenu();
    m_chevron->setVisible(menu);
    setCursor(menu ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(menu ? Qt::TabFocus : Qt::NoFocus);
    setAccessibleName(menu ? tr("Choose model") : tr("Model"));
    //: Model picker
    setToolTip(menu ? tr("Model") : QString());
    updateGeometry();
    // The stores start afresh when the user or the workspace changes: a picker on screen
    // fetches the new workspace's settings rather than showing the default.
    if (!m_store->settings() && !m_store->isLoading() && !m_store->loadError()) {
        m_load->restart();
    }
}

void ModelPicker::paintEvent(QPaintEvent*) {
    if (hasFocus()) {
        QPainter p(this);
        FocusRing::paint(p, QRectF(rect()));
    }
}

void ModelPicker::mousePressEvent(QMouseEvent* event) {
    if (isMenu() && event->button() == Qt::LeftButton) {
        openMenu();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ModelPicker::keyPressEvent(QKeyEvent* event) {
    // Enter on the keypad acts as Return does.
    if (isMenu() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                     event->key() == Qt::Key_Enter)) {
        openMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}

QMenu* ModelPicker::buildMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("modelPickerMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString key = currentModelKey();
    QPointer<QuelmSettingsStore> store(m_store);
    for (const ModelOption& option : ModelOption::all()) {
        QAction* action = menu->addAction(option.label);
        // Only the current model carries a check; a checkable item that is not checked would
        // draw an empty box beside every other title.
        const bool current = option.key() == key;
        action->setCheckable(current);
        action->setChecked(current);
        connect(action, &QAction::triggered, this, [this, store, option] {
            // Nothing changes here: the text and the check follow the settings the store fetches.
            const auto workspace = m_session.currentWorkspace();
            const std::optional<QString> slug = workspace ? std::optional(workspace->slug) : std::nullopt;
            startTask(m_store, [store, option, slug] { return selectOption(store, option, slug); });
        });
    }
    return menu;
}

void ModelPicker::openMenu() {
    // popup(), not exec(): the menu must not run an event loop of its own.
    buildMenu()->popup(mapToGlobal(QPoint(0, height())));
}

} // namespace quelm
