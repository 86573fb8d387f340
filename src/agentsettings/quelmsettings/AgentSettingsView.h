#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;

namespace quelm {

class AsyncContentView;
class FormSection;
class GroupedForm;
class QuelmSettingsStore;
class SessionStatus;
class SymbolLabel;

// The Agent tab: the agent's base model, which administrators of the current workspace may
// change, and its limits. It loads the configuration and settings each time it is shown.
class AgentSettingsView : public QWidget {
    Q_OBJECT
public:
    // The model is changed for the session's current workspace. Both outlive the screen.
    AgentSettingsView(QuelmSettingsStore* store, const SessionStatus& session, QWidget* parent = nullptr);
    ~AgentSettingsView() override;

    // What the model row shows: an option's label, or the raw model text when no option has the
    // key. Without settings (not loaded yet, or their request failed) the configuration's model
    // stands in.
    QString currentModelLabel() const;
    // The key the picker marks.
    std::optional<QString> selectionKey() const;
    bool isModelEditable() const;

private:
    void updateContainer();
    QWidget* buildForm(QWidget* parent);
    // Writes what the store and the session hold into the form, which stays as built.
    void updateForm();
    void choose(int index);
    // The picker's row of the option with the key, or -1.
    int pickerIndex(const std::optional<QString>& key) const;

    QuelmSettingsStore* m_store;
    const SessionStatus& m_session;
    AsyncContentView* m_container;
    // Inside the content while it is shown. Guarded pointer, never a handler on the content's
    // destruction: that also runs while this screen itself is being destroyed. The rows below
    // belong to the form and are used only while it exists.
    QPointer<GroupedForm> m_form;
    struct Rows {
        FormSection* base = nullptr;
        QWidget* pickerRow = nullptr;
        QComboBox* picker = nullptr;
        QLabel* modelValue = nullptr;
        SymbolLabel* saved = nullptr;
        SymbolLabel* error = nullptr;
        FormSection* limits = nullptr;
        QLabel* maxTokens = nullptr;
        QLabel* maxToolRounds = nullptr;
        QLabel* tools = nullptr;
    } m_rows;
};

} // namespace quelm
