#include "ui/AppStyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>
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

    // A button with the keyboard looks different from one without, flat or not, once the
    // keyboard has moved the focus; after a click (no keyboard focus change) it does not.
    void focusShows_data() {
        QTest::addColumn<bool>("flat");
        QTest::addColumn<bool>("byKeyboard");
        QTest::addColumn<bool>("shows");
        QTest::newRow("raised, keyboard") << false << true << true;
        QTest::newRow("flat, keyboard") << true << true << true;
        QTest::newRow("flat, click") << true << false << false;
    }

    void focusShows() {
        QFETCH(bool, flat);
        QFETCH(bool, byKeyboard);
        QFETCH(bool, shows);
        AppStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
        const auto drawn = [&](QStyle::State extra) {
            QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter p(&image);
            QStyleOptionButton option;
            option.rect = QRect(5, 5, 100, 30);
            option.text = QStringLiteral("Disconnect");
            option.palette = style.standardPalette();
            option.state = QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_Active | extra;
            if (flat) {
                option.features |= QStyleOptionButton::Flat;
            }
            style.drawControl(QStyle::CE_PushButton, &option, &p);
            return image;
        };
        const QStyle::State focus =
            byKeyboard ? QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange : QStyle::State_HasFocus;
        QCOMPARE(drawn(focus) != drawn({}), shows);
    }
};

QTEST_MAIN(TestAppStyle)
#include "tst_appstyle.moc"
