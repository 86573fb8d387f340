#pragma once

#include <QWidget>

#include <optional>

class QListView;

namespace quelm {

class AsyncContentView;
class QuelmSettingsStore;
class ToolsDelegate;
class ToolsModel;

// The Tools tab: the catalogue of the agent's tools, grouped as the service groups them.
// Read-only; it loads the catalogue each time it is shown.
class ToolsView : public QWidget {
    Q_OBJECT
public:
    // The store outlives the screen.
    explicit ToolsView(QuelmSettingsStore* store, QWidget* parent = nullptr);
    ~ToolsView() override;

    ToolsModel* model() const { return m_model; }
    QListView* list() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateContainer();

    QuelmSettingsStore* m_store;
    ToolsModel* m_model;
    ToolsDelegate* m_delegate;
    AsyncContentView* m_container;
};

} // namespace quelm
