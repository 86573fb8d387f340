// The sign-in picture drawn straight at a window's size is the picture scaled to fill that
// size and cropped evenly, as if a full-size copy had been scaled: nothing shifts or stretches.

#include "shell/signin/LoginBackground.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

using namespace quelm;

namespace {

QImage drawn(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    drawLoginBackground(p, QSizeF(size));
    return image;
}

// Root-mean-square difference of the colour channels, as a fraction of their range.
double rmse(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (int d :
                 {qRed(la[x]) - qRed(lb[x]), qGreen(la[x]) - qGreen(lb[x]), qBlue(la[x]) - qBlue(lb[x])}) {
                sum += d * d;
            }
        }
    }
    return std::sqrt(sum / (3.0 * a.width() * a.height())) / 255;
}

} // namespace

class TestLoginBackground : public QObject {
    Q_OBJECT
private slots:
    void fillsByScalingAndCroppingTheMiddle_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow: the sides are cropped") << QSize(480, 600);
        QTest::newRow("wide: top and bottom are cropped") << QSize(1200, 500);
        QTest::newRow("larger than the scene") << QSize(2400, 1500);
    }
    void fillsByScalingAndCroppingTheMiddle() {
        QFETCH(QSize, size);
        const QSize sceneSize(1600, 1100);
        const QImage full = drawn(sceneSize);
        const qreal scale =
            qMax(qreal(size.width()) / sceneSize.width(), qreal(size.height()) / sceneSize.height());
        const QSizeF source = QSizeF(size) / scale;
        const QRectF crop(
            QPointF((sceneSize.width() - source.width()) / 2, (sceneSize.height() - source.height()) / 2),
            source);
        QImage expected(size, QImage::Format_RGB32);
        QPainter p(&expected);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), full, crop);
        p.end();

        const double difference = rmse(drawn(size), expected);
        QVERIFY2(difference < 0.02, qPrintable(QString::number(difference)));
    }
};

QTEST_MAIN(TestLoginBackground)
#include "tst_loginbackground.moc"
