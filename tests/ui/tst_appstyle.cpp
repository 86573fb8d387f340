/*
 * Checks AppStyle wrapped around Fusion in three ways. icons compares standard icons pixel by
 * pixel with a separate Fusion instance. focusShows draws a push button with and without focus and
 * compares the images. returnPresses puts each kind of control from make into a window, gives it
 * keyboard focus and sends one key. initTestCase installs the style for the whole application,
 * which the returnPresses widgets go through. icons and focusShows build their own AppStyle
 * instead, so nothing cached in the application style affects them.
 */
#include "ui/AppStyle.h"

#include "shell/sidebar/SidebarSectionRow.h"
#include "ui/LinkRow.h"
#include "ui/SymbolButton.h"
#include "ui/TextButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace quelm;

namespace {

// Every kind of button the keyboard test builds; each row of returnPresses_data names one.
enum class Control { Text, Symbol, Link, Tool, FlatPush, SectionRow, CheckBox };

// The widget belongs to parent, so the test's window deletes it.
QAbstractButton* make(Control control, QWidget* parent) {
    switch (control) {
    case Control::Text:
        return new TextButton(QStringLiteral("Continue with Google"), TextButton::Kind::Prominent, parent);
    case Control::Symbol:
        return new SymbolButton(QStringLiteral("doc.on.doc"), 11, 22, parent);
    case Control::Link:
        return new LinkRow(QStringLiteral("list.bullet"), QStringLiteral("Audit log"), parent);
    case Control::Tool: {
        auto* back = new QToolButton(parent);
        back->setText(QStringLiteral("Back"));
        back->setFocusPolicy(Qt::StrongFocus);
        return back;
    }
    case Control::FlatPush: {
        auto* button = new QPushButton(QStringLiteral("Sign out"), parent);
        button->setFlat(true);
        return button;
    }
    case Control::SectionRow:
        return new SidebarSectionRow(AppState::Section::Profile, parent);
    case Control::CheckBox:
        return new QCheckBox(QStringLiteral("Notify"), parent);
    }
    // Reached only for a value outside the enum.
    return nullptr;
}

} // namespace

// The icons the style defers must look exactly like the base style's; every other icon and
// drawing comes from the base style unchanged. Return and Enter press the control that has
// the keyboard as Space does.
class TestAppStyle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The application takes ownership of the style.
        QApplication::setStyle(new AppStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    }

    void icons_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("side");
        QTest::newRow("horizontal extension, 16 px")
            << int(QStyle::SP_ToolBarHorizontalExtensionButton) << 16;
        QTest::newRow("horizontal extension, 32 px")
            << int(QStyle::SP_ToolBarHorizontalExtensionButton) << 32;
        QTest::newRow("vertical extension, 16 px") << int(QStyle::SP_ToolBarVerticalExtensionButton) << 16;
        QTest::newRow("vertical extension, 10 px") << int(QStyle::SP_ToolBarVerticalExtensionButton) << 10;
        // A pixmap the style does not defer, which shows that other icons pass through unchanged.
        QTest::newRow("arrow, not deferred") << int(QStyle::SP_ArrowUp) << 16;
    }

    void icons() {
        QFETCH(int, which);
        QFETCH(int, side);
        const auto pixmap = QStyle::StandardPixmap(which);
        // A fresh AppStyle and a separate Fusion reference for each row, so the comparison is
        // between two independent styles.
        AppStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
        std::unique_ptr<QStyle> reference(QStyleFactory::create(QStringLiteral("Fusion")));
        const QIcon icon = style.standardIcon(pixmap);
        const QIcon expected = reference->standardIcon(pixmap);
        QVERIFY(!expected.isNull());
        QVERIFY(!icon.isNull());
        const QSize size(side, side);
        // Besides the pixels, sizes must agree, so a deferred icon cannot scale differently, for
        // example for the 10 px row.
        QCOMPARE(icon.actualSize(size), expected.actualSize(size));
        QCOMPARE(icon.availableSizes(), expected.availableSizes());
        QCOMPARE(icon.pixmap(size).toImage(), expected.pixmap(size).toImage());
        // A device pixel ratio of 2.0 and the Disabled mode exercise the high-DPI and greyed
        // renderings as well.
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
        // Paints a copy of the icon, so an icon that only draws correctly through the original
        // handle would fail here.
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
        // Renders a button into a fixed 120x40 white image, with only the state flags changing
        // between calls, so any difference comes from focus drawing.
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
        // HasFocus alone stands for focus gained by a click; KeyboardFocusChange marks that the
        // keyboard moved the focus.
        const QStyle::State focus =
            byKeyboard ? QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange : QStyle::State_HasFocus;
        // When shows is true the two images must differ. In the "flat, click" row they must be
        // identical.
        QCOMPARE(drawn(focus) != drawn({}), shows);
    }

    // The focused button, link or row acts on Return and Enter as on Space; a box that is checked
    // does not, and in a dialog they stay with its default button.
    void returnPresses_data() {
        QTest::addColumn<Control>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("inDialog");
        QTest::addColumn<bool>("pressed");
        // The key column is int, so the enum values are stored as plain ints.
        const int returnKey = Qt::Key_Return;
        const int enter = Qt::Key_Enter;
        const int space = Qt::Key_Space;
        QTest::newRow("text button, Return") << Control::Text << returnKey << false << true;
        QTest::newRow("symbol button, Enter") << Control::Symbol << enter << false << true;
        QTest::newRow("link row, Return") << Control::Link << returnKey << false << true;
        QTest::newRow("tool button, Return") << Control::Tool << returnKey << false << true;
        QTest::newRow("flat push button, Return") << Control::FlatPush << returnKey << false << true;
        QTest::newRow("sidebar section row, Return") << Control::SectionRow << returnKey << false << true;
        QTest::newRow("sidebar section row, Space") << Control::SectionRow << space << false << true;
        QTest::newRow("check box, Return") << Control::CheckBox << returnKey << false << false;
        QTest::newRow("text button in a dialog, Return") << Control::Text << returnKey << true << false;
        QTest::newRow("text button in a dialog, Space") << Control::Text << space << true << true;
    }

    void returnPresses() {
        QFETCH(Control, control);
        QFETCH(int, key);
        QFETCH(bool, inDialog);
        QFETCH(bool, pressed);
        // A QDialog has a default button that claims Return and Enter; a plain QWidget has none.
        std::unique_ptr<QWidget> window(inDialog ? new QDialog : new QWidget);
        auto* layout = new QVBoxLayout(window.get());
        QPushButton* defaultButton = nullptr;
        if (inDialog) {
            defaultButton = new QPushButton(QStringLiteral("OK"), window.get());
            defaultButton->setDefault(true);
            layout->addWidget(defaultButton);
        }
        QAbstractButton* button = make(control, window.get());
        layout->addWidget(button);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        // Without a dialog the spy watches the button itself and is never checked.
        QSignalSpy defaultClicked(defaultButton ? defaultButton : button, &QAbstractButton::clicked);
        window->show();
        // The window must be active for key events to reach the focused button.
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Tab focus counts as keyboard focus, as a user reaching the control with Tab would give
        // it.
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());

        // Enter comes from the keypad, so it carries KeypadModifier.
        QTest::keyClick(button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(clicked.count(), pressed ? 1 : 0);
        if (control == Control::CheckBox) {
            // Return must neither click nor toggle a check box.
            QVERIFY(!button->isChecked());
        }
        if (defaultButton) {
            // In the "text button in a dialog, Return" row, the focused button gets no click and
            // the default button gets exactly one. With Space the focused button is clicked and
            // the default button is not.
            QCOMPARE(defaultClicked.count(), key == Qt::Key_Space ? 0 : 1);
        }
    }
};

QTEST_MAIN(TestAppStyle)
#include "tst_appstyle.moc"
