#pragma once

#include <QObject>

class QVariantAnimation;
class QWidget;

namespace quelm {

// Shows and hides a widget by growing and shrinking its height (the expand duration,
// ease-in-out), its content cut off at the bottom meanwhile; the layout around it follows
// each step. With motion off, or when not animated, it shows or hides at once.
class RevealAnimation : public QObject {
    Q_OBJECT
public:
    // Owned by target; starts in target's current shown state.
    explicit RevealAnimation(QWidget* target);

    // The state the target ends in. Asking for the state it already has or heads for does
    // nothing; asking for the other one midway turns back from where it is.
    void setShown(bool shown, bool animated = true);
    bool isShown() const { return m_shown; }
    bool isRunning() const;

private:
    void settle();
    int naturalHeight() const;

    QWidget* m_target;
    QVariantAnimation* m_animation;
    bool m_shown;
};

} // namespace quelm
