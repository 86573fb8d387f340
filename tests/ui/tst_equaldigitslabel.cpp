// The label that pads digits to equal widths draws every glyph whole at its own size: glyphs
// whose ink reaches past their advance or the line (the hook of a "J", a descender) are not cut
// at its edges.

#include "ui/EqualDigitsLabel.h"
#include "ui/Style.h"

#include <QApplication>
#include <QImage>
#include <QTest>

using namespace quelm;

namespace {

// How much is drawn: the summed opacity of the label's pixels over a transparent background.
qint64 ink(EqualDigitsLabel* label) {
    QImage image(label->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            sum += qAlpha(line[x]);
        }
    }
    return sum;
}

} // namespace

class TestEqualDigitsLabel : public QObject {
    Q_OBJECT
private slots:
    void drawsWholeGlyphsAtItsSizeHint_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        // Timestamps and the version counter as the chat shows them.
        QTest::newRow("hook before the advance") << "Just now" << 10 << Qt::LeftToRight;
        QTest::newRow("descender") << "10m ago" << 10 << Qt::LeftToRight;
        QTest::newRow("date") << "12/15/26 7:55 AM" << 10 << Qt::LeftToRight;
        QTest::newRow("counter") << "2 / 12" << 11 << Qt::LeftToRight;
        QTest::newRow("right to left") << "Just now" << 10 << Qt::RightToLeft;
        QTest::newRow("larger") << "Just now" << 14 << Qt::LeftToRight;
    }
    void drawsWholeGlyphsAtItsSizeHint() {
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        QFETCH(Qt::LayoutDirection, direction);

        QWidget host;
        host.setLayoutDirection(direction);
        const auto make = [&](int room) {
            auto* label = new EqualDigitsLabel(&host);
            label->setFont(Style::font(pixelSize));
            Style::setTextColor(label, Qt::black);
            label->setText(text);
            label->resize(label->sizeHint() + QSize(2 * room, 2 * room));
            label->setContentsMargins(room, room, room, room);
            return label;
        };
        EqualDigitsLabel* label = make(0);
        // The same text with ample room around it: all of its ink.
        EqualDigitsLabel* roomy = make(20);

        QVERIFY(ink(roomy) > 0);
        QCOMPARE(ink(label), ink(roomy));
        QCOMPARE(label->minimumSizeHint(), label->sizeHint());
    }
};

QTEST_MAIN(TestEqualDigitsLabel)
#include "tst_equaldigitslabel.moc"
