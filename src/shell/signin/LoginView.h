#pragma once

#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace quelm {

class PressableButton;
class SignInActions;

// The screen shown while nobody is signed in: a full-bleed picture under a dark gradient,
// the name and tagline, and the one action that starts the browser sign-in.
class LoginView : public QWidget {
    Q_OBJECT
public:
    explicit LoginView(SignInActions& session, QWidget* parent = nullptr);

    // True while the screen is shown: each time it appears the title block fades and rises
    // into place.
    bool appeared() const { return m_appeared; }
    // How far the entrance has come, from 0 (hidden, lowered) to 1 (in place).
    qreal entranceProgress() const { return m_entranceProgress; }
    PressableButton* signInButton() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void signIn();
    void setEntrance(qreal progress);

    SignInActions& m_session;
    bool m_appeared = false;
    qreal m_entranceProgress = 0;
    QWidget* m_titleBlock;
    QLabel* m_title;
    QLabel* m_tagline;
    QWidget* m_titleHolder;
    PressableButton* m_button;
    QLabel* m_terms;
    QVariantAnimation* m_entrance;
};

} // namespace quelm
