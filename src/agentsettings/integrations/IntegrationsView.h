#pragma once

#include "stores/agentsettings/IntegrationProvider.h"
#include "stores/agentsettings/IntegrationStatus.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace quelm {

class AsyncContentView;
class FormSection;
class GroupedForm;
class QuelmSettingsStore;
class StatusBadge;
class SymbolLabel;

// The user's connections to the ten outside services: whether each is connected, which
// account, and a button that removes the connection. Connecting happens in the web app.
// It asks for every status each time it is shown.
class IntegrationsView : public QWidget {
    Q_OBJECT
public:
    // The store outlives the screen.
    explicit IntegrationsView(QuelmSettingsStore* store, QWidget* parent = nullptr);
    ~IntegrationsView() override;

    // The account shown for a connected provider: one field of its status, chosen per provider.
    static std::optional<QString> accountText(IntegrationProvider provider,
                                              const std::optional<IntegrationStatus>& status);

private:
    // One provider's section; its parts are used only while the form exists.
    struct ProviderRows {
        IntegrationProvider provider;
        FormSection* section;
        StatusBadge* badge;
        QLabel* account;
        QWidget* disconnect;
        QLabel* hint;
    };

    void updateContainer();
    QWidget* buildForm(QWidget* parent);
    // Writes the store's statuses into the form, which stays as built.
    void updateForm();

    QuelmSettingsStore* m_store;
    AsyncContentView* m_container;
    // Inside the content while it is shown (guarded: the content goes before this screen does).
    QPointer<GroupedForm> m_form;
    FormSection* m_errorSection = nullptr;
    SymbolLabel* m_error = nullptr;
    QList<ProviderRows> m_providers;
};

} // namespace quelm
