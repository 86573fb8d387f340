// The reference for the start-up benchmark: the least a Qt Widgets program does to show a
// window of quelm's size. It prints "painted" once the first paint has been done, the way
// quelm's state trace reports its own, and then waits to be ended.

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.fillRect(event->rect(), palette().window());
        if (!m_reported) {
            m_reported = true;
            // On the next turn, as quelm's trace does, so both count the same loop turns.
            QTimer::singleShot(0, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
            });
        }
    }

private:
    bool m_reported = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(980, 700);
    window.show();
    return app.exec();
}
