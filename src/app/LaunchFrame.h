#pragma once

#include <QWidget>

#include <functional>

namespace quelm {

// The main window's frame, made and shown by the launcher before the application module is
// loaded: the window appears at once, where it was left, and the main window fills it once
// the module is in place. Until then it shows the window's background and nothing else, so
// its first paint needs no font and none of the module's libraries.
class LaunchFrame : public QWidget {
    Q_OBJECT
public:
    explicit LaunchFrame(QWidget* parent = nullptr);

    // Called once, on the turn after the first paint (the picture is out by then).
    void setOnFirstPaint(std::function<void()> callback);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_onFirstPaint;
};

} // namespace quelm
