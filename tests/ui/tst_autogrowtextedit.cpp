#include "ui/AutoGrowTextEdit.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace quelm;

class TestAutoGrowTextEdit : public QObject {
    Q_OBJECT

private slots:
    // A text set from outside is the field's text afterwards, as a whole replacement would make
    // it, in one change, with the caret at its end; only the part that differs is replaced.
    void textSetFromOutside_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");   // U+1F600
        const QString laugh = QString::fromUtf8("\xF0\x9F\x98\x82");   // U+1F602, same high half
        QTest::newRow("appended") << "Notes for later" << "Notes for later\n\nPlan a trip";
        QTest::newRow("put in front") << "Plan a trip" << "Look:\n\nPlan a trip";
        QTest::newRow("middle replaced") << "one\ntwo\nthree" << "one\n2\nthree";
        QTest::newRow("middle removed") << "one\ntwo\nthree" << "one\nthree";
        QTest::newRow("from empty") << "" << "first\nsecond";
        QTest::newRow("emptied") << "first\nsecond" << "";
        QTest::newRow("line breaks as CR LF") << "one\ntwo" << "one\r\ntwo\r\nthree";
        QTest::newRow("emoji differing in their second half") << "a" + smile + "b" << "a" + laugh + "b";
        QTest::newRow("same lines repeated") << "x\nx\nx" << "x\nx\nx\nx";
    }
    void textSetFromOutside() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        AutoGrowTextEdit field(1, 8);
        field.setPlainTextIfChanged(before);
        QTextEdit whole;
        whole.setPlainText(after);

        QSignalSpy changed(&field, &QTextEdit::textChanged);
        field.setPlainTextIfChanged(after);
        QCOMPARE(field.toPlainText(), whole.toPlainText());
        QCOMPARE(field.document()->blockCount(), whole.document()->blockCount());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(field.textCursor().position(), field.document()->characterCount() - 1);

        // Its own text, coming back from the draft it wrote, changes nothing.
        field.setPlainTextIfChanged(whole.toPlainText());
        QCOMPARE(changed.size(), 1);
    }

    // Text added after a long draft (a link's text) leaves the draft's lines as they are: they
    // were made and laid out again whole for each link, which held the window a second per link.
    void appendingLeavesTheTextThere() {
        QString draft;
        while (draft.size() < 100 * 1024) {
            draft += QStringLiteral("A line of a long draft, kept while links add to it.\n");
        }
        AutoGrowTextEdit field(1, 8);
        field.resize(600, 200);
        field.show();
        field.setPlainTextIfChanged(draft);
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        const int blocks = field.document()->blockCount();
        field.document()->firstBlock().setUserState(7);
        field.document()->findBlockByNumber(blocks / 2).setUserState(7);

        const QString link = QStringLiteral("\n\nPlan a trip");
        field.setPlainTextIfChanged(draft + link);
        QCOMPARE(field.toPlainText(), draft + link);
        QCOMPARE(field.document()->firstBlock().userState(), 7);
        QCOMPARE(field.document()->findBlockByNumber(blocks / 2).userState(), 7);
    }
};

QTEST_MAIN(TestAutoGrowTextEdit)
#include "tst_autogrowtextedit.moc"
