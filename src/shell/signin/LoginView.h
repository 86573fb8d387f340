#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace quelm {

class AppState;
class PressableButton;

// The screen shown while nobody is signed in: a full-bleed picture under a dark gradient,
// the name and tagline, and the one action that starts the browser sign-in.
class LoginView : public QWidget {
    Q_OBJECT
public:
    explicit LoginView(AppState& state, QWidget* parent = nullptr);

    // False until the screen first appears; then the title block fades and rises into place.
    bool appeared() const { return m_appeared; }
    PressableButton* signInButton() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void signIn();
    void setEntrance(qreal progress);

    AppState& m_state;
    bool m_appeared = false;
    QWidget* m_titleBlock;
    QWidget* m_titleHolder;
    PressableButton* m_button;
    QLabel* m_terms;
    QVariantAnimation* m_entrance;
    QPixmap m_background; // the picture and gradient at the current size
};

} // namespace quelm
