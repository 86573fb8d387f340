// What the chat screen draws once and copies on later repaints (the tinted corner of the
// backdrop, a question's bubble) follows the colours it is drawn in: once they change, a repaint
// shows what a screen made afresh with those colours shows.

#include "ChatViewHarness.h"

#include "chat/UserBubble.h"

#include <QPainter>

using namespace quelm;
using namespace quelm::test;

namespace {

// Restores the application's palette whatever the test does to it.
class PaletteGuard {
public:
    PaletteGuard()
        : m_saved(QApplication::palette()) {}
    ~PaletteGuard() { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

void changeColour(QPalette::ColorRole role) {
    QPalette palette = QApplication::palette();
    const QColor before = palette.color(role);
    palette.setColor(role, QColor(255 - before.red(), 255 - before.green(), 160));
    QApplication::setPalette(palette);
}

// The backdrop of the screen's top right corner, where the tint is.
QImage corner(ChatView& view) {
    const QRect area(view.width() - 600, 0, 600, 600);
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    view.paintBackdrop(painter, area);
    return image;
}

} // namespace

class TestPaintCaches : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { devService(); }

    void bubbleFollowsThePalette() {
        PaletteGuard guard;
        // No text: the text keeps the colour it was given when the bubble was made; only the
        // shape under it is drawn once and kept.
        UserBubble bubble{QString()};
        bubble.resize(260, 60);
        const QImage before = bubble.grab().toImage();

        changeColour(QPalette::WindowText);
        const QImage after = bubble.grab().toImage();
        UserBubble fresh{QString()};
        fresh.resize(260, 60);
        QCOMPARE(after, fresh.grab().toImage());
        QVERIFY(after != before);

        // And another size is another shape, not the old one stretched or cut.
        bubble.resize(200, 80);
        fresh.resize(200, 80);
        QCOMPARE(bubble.grab().toImage(), fresh.grab().toImage());
    }

    void tintFollowsThePalette_data() {
        QTest::addColumn<QPalette::ColorRole>("role");
        QTest::newRow("window colour") << QPalette::Window;
        QTest::newRow("accent colour") << QPalette::Highlight;
    }
    void tintFollowsThePalette() {
        QFETCH(QPalette::ColorRole, role);
        PaletteGuard guard;
        ChatViewFixture f;
        const QImage before = corner(*f.view);
        // The first paint fills the corner in place; the kept image, drawn meanwhile, looks the same.
        QTRY_VERIFY((corner(*f.view), f.view->backdrop().keepsCorner()));
        QCOMPARE(corner(*f.view), before);

        changeColour(role);
        f.view->setPalette(QApplication::palette());
        const QImage after = corner(*f.view);
        ChatView fresh(*f.state, *f.state->session(), f.state->quelmSettings(), f.chat->services);
        fresh.setPalette(QApplication::palette());
        fresh.resize(f.view->size());
        QCOMPARE(after, corner(fresh));
        QVERIFY(after != before);
    }
};

QTEST_MAIN(TestPaintCaches)
#include "tst_paintcaches.moc"
