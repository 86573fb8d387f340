#include "ui/AppStyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QTest>

#include <memory>

using namespace quelm;

// The icons the style defers must look exactly like the base style's; every other icon and
// drawing comes from the base style unchanged.
class TestAppStyle : public QObject {
    Q_OBJECT
private slots:
    void icons_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("side");
        QTest::newRow("horizontal extension, 16 px")
            << int(QStyle::SP_ToolBarHorizontalExtensionButton) << 16;
        QTest::newRow("horizontal extension, 32 px")
            << int(QStyle::SP_ToolBarHorizontalExtensionButton) << 32;
        QTest::newRow("vertical extension, 16 px") << int(QStyle::SP_ToolBarVerticalExtensionButton) << 16;
        QTest::newRow("vertical extension, 10 px") << int(QStyle::SP_ToolBarVerticalExtensionButton) << 10;
        QTest::newRow("arrow, not deferred") << int(QStyle::SP_ArrowUp) << 16;
    }

    void icons() {
        QFETCH(int, which);
        QFETCH(int, side);
        const auto pixmap = QStyle::StandardPixmap(which);
        AppStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
        std::unique_ptr<QStyle> reference(QStyleFactory::create(QStringLiteral("Fusion")));
        const QIcon icon = style.standardIcon(pixmap);
        const QIcon expected = reference->standardIcon(pixmap);
        QVERIFY(!expected.isNull());
        QVERIFY(!icon.isNull());
        const QSize size(side, side);
        QCOMPARE(icon.actualSize(size), expected.actualSize(size));
        QCOMPARE(icon.availableSizes(), expected.availableSizes());
        QCOMPARE(icon.pixmap(size).toImage(), expected.pixmap(size).toImage());
        QCOMPARE(icon.pixmap(size, 2.0).toImage(), expected.pixmap(size, 2.0).toImage());
        QCOMPARE(icon.pixmap(size, QIcon::Disabled).toImage(),
                 expected.pixmap(size, QIcon::Disabled).toImage());
        // Drawn through a painter, as a tool button draws it; copies of the icon draw alike too.
        const auto painted = [&](const QIcon& i) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            i.paint(&p, image.rect());
            return image;
        };
        QCOMPARE(painted(QIcon(icon)), painted(expected));
    }
};

QTEST_MAIN(TestAppStyle)
#include "tst_appstyle.moc"
