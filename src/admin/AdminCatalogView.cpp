/*
 * Builds the catalogue screen: a strip showing the store's action error, over a row list whose
 * entries each carry a Delete button. The container's state is recomputed from containerState()
 * whenever the store's catalogue, loading flag or load error changes, while the strip follows
 * actionErrorChanged on its own. The delegate's deleteRequested and the button's rowPressed both
 * end in deleteRow. deleteRow reads the entry's id from the model and hands the deletion to
 * startTask, so it outlives the screen.
 */
#include "admin/AdminCatalogView.h"

#include "admin/AdminCatalogModel.h"
#include "stores/admin/AdminStore.h"
#include "core/Tasks.h"
#include "ui/Icons.h"
#include "ui/ListRowDelegate.h"
#include "ui/RowButton.h"
#include "ui/RowListView.h"
#include "ui/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quelm {

AdminCatalogView::AdminCatalogView(AdminStore* store, QWidget* parent)
    : AdminScreen(store, tr("Catalog"), parent)
    , m_model(new AdminCatalogModel(store, this)) {
    setObjectName(QStringLiteral("adminCatalog"));
    // m_actionErrorRow and m_actionErrorText exist only once buildContent has run. Being
    // QPointers, they also read null if that content is deleted, which is why updateActionError
    // checks for it.
    setUpContainer([this](QWidget* parent) { return buildContent(parent); });
    connect(store, &AdminStore::catalogChanged, this, &AdminScreen::updateContainer);
    connect(store, &Store::isLoadingChanged, this, &AdminScreen::updateContainer);
    connect(store, &Store::loadErrorChanged, this, &AdminScreen::updateContainer);
    connect(store, &ActionStore::actionErrorChanged, this, &AdminCatalogView::updateActionError);
}

QWidget* AdminCatalogView::buildContent(QWidget* parent) {
    auto* content = new QWidget(parent);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_actionErrorRow = new QWidget(content);
    m_actionErrorRow->setObjectName(QStringLiteral("actionErrorRow"));
    auto* row = new QHBoxLayout(m_actionErrorRow);
    // The left inset equals the screen title's (kInset + 12), so the error text lines up under the
    // title.
    row->setContentsMargins(ListRowDelegate::kInset + 12, 10, ListRowDelegate::kInset + 12, 2);
    row->setSpacing(6);
    auto* icon = new QLabel(m_actionErrorRow);
    icon->setPixmap(Icons::pixmap(QStringLiteral("exclamationmark.triangle"), 14, Style::red()));
    row->addWidget(icon, 0, Qt::AlignTop);
    m_actionErrorText = new QLabel(m_actionErrorRow);
    m_actionErrorText->setObjectName(QStringLiteral("actionErrorText"));
    // Plain text, so markup inside an error message is shown as written rather than interpreted.
    m_actionErrorText->setTextFormat(Qt::PlainText);
    m_actionErrorText->setWordWrap(true);
    m_actionErrorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_actionErrorText->setFont(Style::font(12));
    Style::setTextColor(m_actionErrorText, Style::red());
    row->addWidget(m_actionErrorText, 1);
    layout->addWidget(m_actionErrorRow);

    auto* list = new RowListView(true, content);
    list->setObjectName(QStringLiteral("adminCatalogList"));
    list->setModel(m_model);
    connect(list->rowDelegate(), &ListRowDelegate::deleteRequested, this,
            [this](const QModelIndex& index) { deleteRow(index.row()); });
    // No key of a row deletes it: its "Delete" is a button of its own, which Tab reaches.
    auto* erase = new RowButton(
        list,
        [](const QRect& row, const QModelIndex& index) {
            // Rows whose DeletableRole is false get an empty QRect. In this screen's model every
            // row answers true.
            return index.data(ListRowDelegate::DeletableRole).toBool() ? ListRowDelegate::deleteRect(row) : QRect();
        },
        [](const QModelIndex&) { return ListRowDelegate::tr("Delete"); });
    erase->setObjectName(QStringLiteral("adminCatalogDeleteButton"));
    connect(erase, &RowButton::rowPressed, this, [this, list](const QModelIndex& index) {
        if (index.data(ListRowDelegate::BusyRole).toBool()) {
            return;
        }
        list->setFocus(Qt::OtherFocusReason);
        deleteRow(index.row());
    });
    layout->addWidget(list, 1);
    // The store may already hold an action error before the strip exists, so the strip is set once
    // here. Later changes arrive through actionErrorChanged.
    updateActionError();
    return content;
}

void AdminCatalogView::updateActionError() {
    if (!m_actionErrorRow) {
        return;
    }
    // No error clears the text and hides the strip; any error value shows it.
    const auto& error = store()->actionError();
    m_actionErrorText->setText(error.value_or(QString()));
    m_actionErrorRow->setVisible(error.has_value());
}

void AdminCatalogView::deleteRow(int row) {
    // A row outside the model gives an invalid index, and nothing is started.
    const QModelIndex index = m_model->index(row);
    if (!index.isValid()) {
        return;
    }
    // Runs on after the screen has gone; its outcome lands in the store.
    AdminStore* admin = store();
    // The id is copied out now, so the task holds only the store pointer and a string, never the
    // index or the screen.
    const QString id = index.data(ListRowDelegate::KeyRole).toString();
    startTask(admin, [admin, id] { return admin->deleteCatalogEntry(id); });
}

AsyncContentView::State AdminCatalogView::containerState() const {
    const auto& catalog = store()->catalog();
    AsyncContentView::State s;
    // The spinner shows only while no catalogue is held, so a reload keeps the current list on
    // screen. A held catalogue also hides any load error.
    s.isLoading = store()->isLoading() && !catalog;
    s.error = catalog ? std::nullopt : store()->loadError();
    // No catalogue at all counts as empty, just as an empty one does.
    s.isEmpty = !catalog || catalog->isEmpty();
    s.emptyText = tr("Catalog is empty");
    s.emptySymbol = QStringLiteral("shippingbox");
    AdminStore* admin = store();
    // Retry captures only the store, so it stays usable whatever happens to this screen.
    s.retry = [admin] { return admin->loadCatalog(); };
    return s;
}

QCoro::Task<void> AdminCatalogView::load(CancelToken cancel) {
    return store()->loadCatalog(std::move(cancel));
}

} // namespace quelm
