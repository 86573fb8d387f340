// A drag through an answer's text runs and the code blocks between them: each view selects its
// part, and a copy from any of them takes the whole selection top to bottom.
#include "markdown/MarkdownTextView.h"
#include "markdown/MarkdownView.h"
#include "media/MediaLoader.h"
#include "ui/Motion.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextDocument>

using namespace quelm;

namespace {

const QString kAnswer = QStringLiteral("Intro words before the code.\n\n"
                                       "```python\nfirst = 1\nsecond = 2\n```\n\n"
                                       "Middle words.\n\n"
                                       "```\nthird = 3\n```\n\n"
                                       "Closing words after it.");

// Where a word of a view's text is drawn, in the coordinates of another widget.
QPoint placeOf(MarkdownTextView* view, const QString& word, int into, QWidget* in) {
    const int at = view->document()->find(word).selectionStart() + into;
    return view->mapTo(in->window(), view->cursorRect(at).center()) - in->mapTo(in->window(), QPoint(0, 0));
}

} // namespace

class TestMarkdownSelectionSpan : public QObject {
    Q_OBJECT
    MediaLoader m_media;

private slots:
    void initTestCase() { Motion::setScale(0); }

    // Down or up, from inside one run to inside another: the code blocks between are taken
    // whole and in order; back inside the first run, the others let go again.
    void dragThroughCodeBlocks_data() {
        QTest::addColumn<bool>("downwards");
        QTest::newRow("down") << true;
        QTest::newRow("up") << false;
    }
    void dragThroughCodeBlocks() {
        QFETCH(bool, downwards);
        MarkdownView view(m_media);
        view.setMarkdown(kAnswer);
        view.resize(420, view.heightForWidth(420));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QList<MarkdownTextView*> views = view.textViews();
        QCOMPARE(views.size(), 5); // run, code, run, code, run

        MarkdownTextView* intro = views[0];
        MarkdownTextView* closing = views[4];
        MarkdownTextView* from = downwards ? intro : closing;
        const QPoint start = downwards ? placeOf(intro, QStringLiteral("words"), 0, from)
                                       : placeOf(closing, QStringLiteral("after"), 0, from);
        const QPoint end = downwards ? placeOf(closing, QStringLiteral("after"), 0, from)
                                     : placeOf(intro, QStringLiteral("words"), 0, from);
        QTest::mousePress(from, Qt::LeftButton, {}, start);
        QTest::mouseMove(from, end);
        QTest::mouseRelease(from, Qt::LeftButton, {}, end);
        for (MarkdownTextView* v : views) {
            QVERIFY(v->hasSelection());
        }

        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        QTest::keyClick(from, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("words before the code.\n"
                                                                      "first = 1\nsecond = 2\n"
                                                                      "Middle words.\n"
                                                                      "third = 3\n"
                                                                      "Closing words "));

        // A new drag that stays in one run selects there only.
        const QPoint near = downwards ? placeOf(intro, QStringLiteral("before"), 0, from)
                                      : placeOf(closing, QStringLiteral("words"), 0, from);
        QTest::mousePress(from, Qt::LeftButton, {}, start);
        QTest::mouseMove(from, end);
        QTest::mouseMove(from, near);
        QTest::mouseRelease(from, Qt::LeftButton, {}, near);
        for (MarkdownTextView* v : views) {
            QCOMPARE(v->hasSelection(), v == from);
        }
        QTest::keyClick(from, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("words "));
    }
};

QTEST_MAIN(TestMarkdownSelectionSpan)
#include "tst_markdownselectionspan.moc"
