#pragma once

#include <QWidget>

class QShortcut;

namespace quelm {

class TextButton;

// A spinner over "Loading…", centred in all the space offered; under it, for a wait the user
// may give up on, "Cancel", which Escape presses too.
class LoadingView : public QWidget {
    Q_OBJECT
public:
    explicit LoadingView(QWidget* parent = nullptr);

    // Shows or hides Cancel; shown, it has the keyboard.
    void setCancellable(bool cancellable);
    bool isCancellable() const;

signals:
    void cancelRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TextButton* m_cancel;
    QShortcut* m_escape;
};

} // namespace quelm
