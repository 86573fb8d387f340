#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QListView;
class QTimer;
class QVBoxLayout;

namespace quelm {

class AsyncContentView;
class MarketplaceItemDelegate;
class MarketplaceModel;
class MarketplaceStore;

// The marketplace: the catalogue's bundles, each installed or uninstalled with one press of its
// button (from the keyboard, Tab from the card to it). The catalogue is loaded on the first visit
// only; installs and uninstalls fetch it again.
class MarketplaceCatalogView : public QWidget {
    Q_OBJECT
public:
    // The store outlives the screen.
    explicit MarketplaceCatalogView(MarketplaceStore* store, QWidget* parent = nullptr);
    ~MarketplaceCatalogView() override;

    MarketplaceModel* model() const { return m_model; }
    // The list while the content is shown, else null.
    QListView* list() const;
    QWidget* actionErrorRow() const { return m_errorRow; }

private:
    void updateContainer();
    void updateErrorRow();
    void updateSpinner();
    QWidget* buildContent(QWidget* parent);

    MarketplaceStore* m_store;
    MarketplaceModel* m_model;
    MarketplaceItemDelegate* m_delegate;
    AsyncContentView* m_container;
    // Inside the content while it is shown (guarded: the content goes before this screen does).
    QPointer<QVBoxLayout> m_contentColumn;
    QPointer<QListView> m_list;
    QPointer<QWidget> m_errorRow;
    QTimer* m_spin;
    int m_angle = 0;
};

} // namespace quelm
