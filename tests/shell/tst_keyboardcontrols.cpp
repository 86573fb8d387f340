// Controls that draw themselves, from the keyboard: each shows a ring while it has the focus,
// and a stack of screens goes back with Escape, Alt+Left or its Back button, handing the
// keyboard to the control that opened the screen.

#include "chat/PromptSuggestionChip.h"
#include "shell/sidebar/SidebarSectionRow.h"
#include "shell/signin/PressableButton.h"
#include "support/AccentPixels.h"
#include "ui/CopyFlashButton.h"
#include "ui/NavigationStack.h"
#include "ui/Style.h"
#include "ui/SymbolButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace quelm;
using namespace quelm::test;

namespace {


// Counts the Escape presses delivered to the object it watches and returns false, so each press
// still reaches its target. backKeys uses it to check that the navigation keys inside a pushed
// screen never reach the opener, and that Escape on the root screen does.
struct EscapeCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            ++count;
        }
        return false;
    }
};

} // namespace

class TestKeyboardControls : public QObject {
    Q_OBJECT
private slots:
    // One row per self-drawn control. The faded symbol button has its content at near-zero
    // opacity, so its ring must appear even when the control's own content is barely visible.
    void focusRing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("sign-in button") << "pressable";
        QTest::newRow("symbol button") << "symbol";
        QTest::newRow("faded symbol button") << "faded symbol";
        QTest::newRow("copy button") << "copy";
        QTest::newRow("sidebar section row") << "section";
        QTest::newRow("suggestion chip") << "chip";
    }
    void focusRing() {
        QFETCH(QString, kind);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* other = new QLineEdit(&window);
        layout->addWidget(other);
        QWidget* control = nullptr;
        if (kind == "pressable") {
            control = new PressableButton(QPixmap(), QStringLiteral("Continue with Google"), &window);
        } else if (kind.endsWith("symbol")) {
            auto* button = new SymbolButton(QStringLiteral("ellipsis"), 12, 22, &window);
            if (kind.startsWith("faded")) {
                button->setContentOpacity(0.001);
            }
            control = button;
        } else if (kind == "copy") {
            control = new CopyFlashButton(&window);
        } else if (kind == "chip") {
            auto* chip = new PromptSuggestionChip(&window);
            chip->setSuggestion(QStringLiteral("Show the same example in C++"));
            control = chip;
        } else {
            // The remaining kind, section, builds a sidebar row and gives it an explicit size.
            control = new SidebarSectionRow(AppState::Section::Profile, &window);
            control->resize(200, 30);
        }
        layout->addWidget(control);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(control->focusPolicy() & Qt::TabFocus);
        other->setFocus();
        // The baseline is counted while the line edit holds the focus; Tab then moves the focus
        // onto the control under test.
        const int without = accentPixels(control);
        QTest::keyClick(other, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control);
        const int with = accentPixels(control);
        // Focus must add accent pixels worth at least two thirds of the control's perimeter; for
        // the 200 by 30 section row that is 2 × 230 / 3 = 153 pixels.
        QVERIFY2(with >= without + 2 * (control->width() + control->height()) / 3,
                 qPrintable(QStringLiteral("%1 accent pixels unfocused, %2 focused").arg(without).arg(with)));
    }

    // The list rows check the back keys while a widget that handles arrow keys itself has the
    // focus.
    void backKeys_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("inList");
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("Escape in a list") << "escape" << true;
        QTest::newRow("Alt+Left") << "alt+left" << false;
        QTest::newRow("Alt+Left in a list") << "alt+left" << true;
        QTest::newRow("Back button") << "button" << false;
    }
    void backKeys() {
        QFETCH(QString, how);
        QFETCH(bool, inList);
        auto* root = new QWidget;
        auto* rootLayout = new QVBoxLayout(root);
        auto* opener = new QPushButton(QStringLiteral("Open"), root);
        rootLayout->addWidget(new QLineEdit(root));
        rootLayout->addWidget(opener);
        // The stack takes root as its first screen, so depth 1 means back at the root.
        NavigationStack stack(root);
        // Escape on the root screen stays with the control that has the keyboard.
        EscapeCounter escapes;
        opener->installEventFilter(&escapes);
        stack.resize(400, 300);
        stack.show();
        QApplication::setActiveWindow(&stack);
        QVERIFY(QTest::qWaitForWindowActive(&stack));

        opener->setFocus();
        auto* screen = new QWidget;
        QWidget* field = nullptr;
        if (inList) {
            auto* list = new QListWidget(screen);
            list->addItems({QStringLiteral("one"), QStringLiteral("two")});
            field = list;
        } else {
            field = new QLineEdit(screen);
        }
        (new QVBoxLayout(screen))->addWidget(field);
        stack.push(screen);
        // The keyboard goes with the screen it opened, to its Back, never to one of the screen's
        // controls; Tab goes on into the screen.
        auto* back = stack.findChild<QToolButton*>("navigationBack");
        QVERIFY(back->focusPolicy() & Qt::TabFocus);
        // After the push, the keyboard lands on the stack's Back button, found by its object name.
        QCOMPARE(QApplication::focusWidget(), back);
        QCOMPARE(escapes.count, 0);
        if (how == "button") {
            // Space on the focused Back button activates it, the same as a click.
            QTest::keyClick(back, Qt::Key_Space);
        } else {
            QTest::keyClick(back, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), field);
            if (how == "escape") {
                QTest::keyClick(field, Qt::Key_Escape);
            } else {
                QTest::keyClick(field, Qt::Key_Left, Qt::AltModifier);
            }
        }
        // Going back leaves only the root screen and hands the focus back to the opener that had
        // it before the push.
        QCOMPARE(stack.depth(), 1);
        QCOMPARE(QApplication::focusWidget(), opener);
        QCOMPARE(escapes.count, 0);
        // On the root screen there is nothing to go back to, so Escape reaches the opener's filter
        // and the depth stays at 1.
        QTest::keyClick(opener, Qt::Key_Escape);
        QCOMPARE(escapes.count, 1);
        QCOMPARE(stack.depth(), 1);
    }
};

QTEST_MAIN(TestKeyboardControls)
#include "tst_keyboardcontrols.moc"
