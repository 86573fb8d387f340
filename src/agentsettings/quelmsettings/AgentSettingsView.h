#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;
class QScrollArea;

namespace quelm {

class AsyncContentView;
class GroupedForm;
class QuelmSettingsStore;
class SessionStatus;

// The Agent tab: the agent's base model, which administrators of the current workspace may
// change, and its limits. It loads the configuration and settings each time it is shown.
class AgentSettingsView : public QWidget {
    Q_OBJECT
public:
    // The model is changed for the session's current workspace. Both outlive the screen.
    AgentSettingsView(QuelmSettingsStore& store, const SessionStatus& session, QWidget* parent = nullptr);
    ~AgentSettingsView() override;

    // What the model row shows: an option's label, or the raw model text when no option has the
    // key. Without settings (not loaded yet, or their request failed) the configuration's model
    // stands in.
    QString currentModelLabel() const;
    // The key the picker marks.
    std::optional<QString> selectionKey() const;
    bool isModelEditable() const;

protected:
private:
    void updateContainer();
    QWidget* buildForm(QWidget* parent);
    void rebuildForm();
    void choose(int index);

    QuelmSettingsStore* m_store;
    const SessionStatus& m_session;
    AsyncContentView* m_container;
    // Inside the content while it is shown. Guarded pointers, never a handler on the content's
    // destruction: that also runs while this screen itself is being destroyed.
    QPointer<GroupedForm> m_form;
    QPointer<QComboBox> m_picker;
};

} // namespace quelm
