#pragma once

#include "stores/agentsettings/IntegrationProvider.h"
#include "stores/agentsettings/IntegrationStatus.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace quelm {

class AsyncContentView;
class GroupedForm;
class QuelmSettingsStore;

// The user's connections to the ten outside services: whether each is connected, which
// account, and a button that removes the connection. Connecting happens in the web app.
// It asks for every status each time it is shown.
class IntegrationsView : public QWidget {
    Q_OBJECT
public:
    // The store outlives the screen.
    explicit IntegrationsView(QuelmSettingsStore& store, QWidget* parent = nullptr);
    ~IntegrationsView() override;

    // The account shown for a connected provider: one field of its status, chosen per provider.
    static std::optional<QString> accountText(IntegrationProvider provider,
                                              const std::optional<IntegrationStatus>& status);

protected:
private:
    void updateContainer();
    QWidget* buildForm(QWidget* parent);
    void rebuildForm();

    QuelmSettingsStore* m_store;
    AsyncContentView* m_container;
    // Inside the content while it is shown (guarded: the content goes before this screen does).
    QPointer<GroupedForm> m_form;
};

} // namespace quelm
