#pragma once

#include <QFont>
#include <QWidget>

class QLabel;
class QMenu;

namespace quelm {

class QuelmSettingsStore;
class ScreenLoad;
class SessionStatus;

// The chat header's base model: a small menu of every model option for administrators, the
// same text as a plain label for everyone else. It fetches the settings when shown without
// them, and changes the model only through the settings store.
class ModelPicker : public QWidget {
    Q_OBJECT
public:
    // session: whether the user may choose (administrators) and the workspace the choice is for.
    ModelPicker(const SessionStatus& session, QuelmSettingsStore* settings, const QFont& font,
                QWidget* parent = nullptr);
    ~ModelPicker() override;

    // The selection key of the settings held, or of the default model while there are none.
    QString currentModelKey() const;
    // The option's label without "Claude ", "Auto" for a model no option has.
    QString displayText() const;
    bool isMenu() const;
    // The menu as it would open now (built afresh on each opening).
    QMenu* buildMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void update();
    void openMenu();

    const SessionStatus& m_session;
    QuelmSettingsStore* m_store;
    QLabel* m_text;
    QLabel* m_chevron;
    ScreenLoad* m_load;
};

} // namespace quelm
