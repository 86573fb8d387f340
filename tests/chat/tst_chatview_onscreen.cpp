// The chat screen as the X server holds it, with the animations of the running program: what a
// row shows must be on screen, inside its row and the list, not only painted somewhere off it.

#include "ChatViewHarness.h"

#include "chat/BranchNavigator.h"
#include "chat/MessageList.h"
#include "ui/AutoGrowTextEdit.h"
#include "ui/TextButton.h"

#include <QAbstractAnimation>
#include <QScopeGuard>
#include <QCursor>
#include <QScreen>

#include <algorithm>

using namespace quelm;
using namespace quelm::test;

namespace {

// No animation of a set length runs under root any more.
bool animationsEnded(const QObject* root) {
    const auto animations = root->findChildren<QAbstractAnimation*>();
    return std::none_of(animations.begin(), animations.end(), [](const QAbstractAnimation* a) {
        return a->state() == QAbstractAnimation::Running && a->totalDuration() >= 0;
    });
}

// The pixels of `area` (in the window's coordinates) as the X server shows them and as the
// window paints them now differ in at most `tolerance` of them.
bool shownAsPainted(QWidget* window, const QRect& area, int tolerance, QString* why) {
    const QImage shown = window->screen()->grabWindow(window->winId(), area.x(), area.y(), area.width(),
                                                      area.height()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage painted = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != painted.size()) {
        *why = QStringLiteral("sizes differ");
        return false;
    }
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor a = shown.pixelColor(x, y);
            const QColor b = painted.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 24) {
                ++differing;
            }
        }
    }
    *why = QStringLiteral("%1 of %2 pixels differ").arg(differing).arg(shown.width() * shown.height());
    return differing <= tolerance;
}

} // namespace

class TestChatViewOnScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { devService(); }

    // An edit sent with Ctrl+Return, the pointer away: the question's row shows "‹ 2 / 2 ›"
    // inside itself and the list, and the screen holds it.
    void editedQuestionShowsItsVersions() {
        ChatViewFixture f;
        f.view->resize(1440, 900);
        QCursor::setPos(f.view->screen()->geometry().bottomRight());
        Motion::setScale(1);
        const auto restore = qScopeGuard([] { Motion::setScale(0); });
        f.sendAndWait(QStringLiteral("Which plan suits a team of five?"),
                      {textDelta("Plan B: it includes support and room for five."), finishFrame()});
        QTRY_VERIFY(animationsEnded(f.view.get()));

        UserMessageRow* question = questionAt(*f.view, 0);
        QVERIFY(question);
        question->beginEdit();
        QTest::keyClicks(question->editField(), QStringLiteral(", with support"));
        scriptAnswer({textDelta("Still plan B, as support comes with it."), finishFrame()});
        QVERIFY(question->isEditing() && question->editSendButton()->isEnabled());
        QTest::keyClick(question->editField(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!question->isEditing());
        QTRY_VERIFY(f.state->messages().first().branchCount() == 2);
        QTRY_VERIFY(!f.state->isStreaming() && f.state->messages().size() == 2 &&
                    !f.state->messages().last().text().isEmpty());
        QTRY_VERIFY(animationsEnded(f.view.get()));

        question = questionAt(*f.view, 0);
        QVERIFY(question);
        QVERIFY(question->branchNavigator());
        BranchNavigator* navigator = question->branchNavigator();
        QCOMPARE(navigator->counterText(), QStringLiteral("2 / 2"));
        MessageList* list = f.view->messageList();
        const QRect inRow(navigator->mapTo(question, QPoint(0, 0)), navigator->size());
        const QRect inList(navigator->mapTo(list->viewport(), QPoint(0, 0)), navigator->size());
        QTRY_VERIFY2(question->rect().contains(inRow),
                     qPrintable(QStringLiteral("row %1 px high, versions at %2..%3")
                                    .arg(question->height())
                                    .arg(inRow.top())
                                    .arg(inRow.bottom())));
        QVERIFY(list->viewport()->rect().contains(inList));

        QWidget* window = f.view->window();
        const QRect area(navigator->mapTo(window, QPoint(0, 0)), navigator->size());
        QString why;
        QTRY_VERIFY2(shownAsPainted(window, area, area.width() * area.height() / 50, &why), qPrintable(why));
    }
};

QTEST_MAIN(TestChatViewOnScreen)
#include "tst_chatview_onscreen.moc"
