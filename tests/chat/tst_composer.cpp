// The composer: Return, Shift-Return and Escape, the send rule, and attaching a file.

#include "ChatViewHarness.h"

#include "chat/AttachmentInliner.h"
#include "chat/Composer.h"
#include "chat/MessageList.h"
#include "ui/AutoGrowTextEdit.h"
#include "ui/SymbolButton.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>

using namespace quelm;
using namespace quelm::test;

// Each test gets a new ChatViewFixture from init and loses it in cleanup, so drafts, messages and
// dialogs from one test never reach the next; only the dev service and the temporary folder last
// across tests.
class TestComposer : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatViewFixture> f;
    // Holds every file the attach tests write and lives as long as the test object; its own path
    // also serves as the directory that importFile must refuse.
    QTemporaryDir m_files;

    Composer* composer() const { return f->view->composer(); }
    AutoGrowTextEdit* input() const { return composer()->input(); }
    // Counts the chat POSTs the dev service has logged; tests compare it with 0 or 1 to prove
    // whether a key or click actually sent anything.
    size_t chatRequests() const { return devService().requests("POST", "/v1/chat").size(); }

    // Returns an empty path when the file cannot be opened for writing, and that empty path is
    // then passed straight on to importFile.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return {};
        }
        file.write(bytes);
        return path;
    }

    // Starts an answer that stays open until cancelled.
    Started startStalledAnswer() {
        // The stall flag keeps the response open after its one delta, so the answer stays in
        // progress until it is cancelled.
        scriptAnswer({textDelta("Working")}, /*stall*/ true);
        f->state->setInputDraft(QStringLiteral("Long question"));
        Started running = start(f->state->send());
        // Until the first words arrive: by then the service has logged the request.
        (void)QTest::qWaitFor(
            [this] {
                return f->state->messages().size() == 2 && !f->state->messages().last().parts.isEmpty();
            },
            5000);
        return running;
    }

private slots:
    // Creates the dev service before the first fixture, so every test talks to the same running
    // instance.
    void initTestCase() { devService(); }
    void init() {
        f = std::make_unique<ChatViewFixture>();
        // Gives the field focus so key clicks from QTest land in it.
        input()->setFocus();
    }
    void cleanup() { f.reset(); }

    void canSend_data() {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces and tabs") << " \t  " << false;
        // Unicode no-break and ideographic spaces count as blank just like ASCII spaces and tabs.
        QTest::newRow("no-break and ideographic spaces") << QString::fromUtf8("\u00a0\u3000") << false;
        // Line breaks alone pass canSend and enable the button, yet returnWithNothingToSend shows
        // that neither Return nor a click sends such a draft.
        QTest::newRow("only line breaks") << "\n\n" << true;
        QTest::newRow("a word with spaces") << "  hi  " << true;
    }
    void canSend() {
        QFETCH(QString, draft);
        QFETCH(bool, expected);
        // Checks the static rule and then that the button's enabled state follows a draft set
        // through the state rather than typed.
        QCOMPARE(Composer::canSend(draft), expected);
        f->state->setInputDraft(draft);
        QCOMPARE(composer()->sendButton()->isEnabled(), expected);
    }

    // The field and the draft are one value.
    void fieldIsTheDraft() {
        // Typing updates the state's draft, and setting the draft rewrites the field, so the two
        // never differ.
        QTest::keyClicks(input(), QStringLiteral("typed"));
        QCOMPARE(f->state->inputDraft(), QStringLiteral("typed"));
        f->state->setInputDraft(QStringLiteral("from elsewhere"));
        QCOMPARE(input()->toPlainText(), QStringLiteral("from elsewhere"));
        QCOMPARE(input()->placeholderText(), QStringLiteral("Message quelm…"));
        QCOMPARE(input()->accessibleName(), QStringLiteral("Message input"));
    }

    void returnSends() {
        scriptAnswer({textDelta("Hello back"), finishFrame()});
        QTest::keyClicks(input(), QStringLiteral("Hello"));
        QTest::keyClick(input(), Qt::Key_Return);
        // Two messages appear, the question and its answer, and the draft is emptied once the
        // question is taken.
        QTRY_COMPARE(f->state->messages().size(), 2);
        QCOMPARE(f->state->messages().first().text(), QStringLiteral("Hello"));
        QCOMPARE(f->state->inputDraft(), QString());
        QTRY_VERIFY(!f->state->isStreaming());
    }

    void shiftReturnBreaksTheLine() {
        QTest::keyClicks(input(), QStringLiteral("one"));
        QTest::keyClick(input(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(input(), QStringLiteral("two"));
        // Lets any queued request reach the service first, so the count of zero that follows
        // cannot come from checking too early.
        waitForRequestsSent(devService());
        QCOMPARE(f->state->inputDraft(), QStringLiteral("one\ntwo"));
        QCOMPARE(chatRequests(), size_t(0));
    }

    // Return never inserts a line break; what cannot be sent stays in the draft.
    void returnWithNothingToSend_data() {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("buttonEnabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces and tabs") << "  \t" << false;
        QTest::newRow("only line breaks") << "\n\n" << true;
    }
    void returnWithNothingToSend() {
        QFETCH(QString, draft);
        QFETCH(bool, buttonEnabled);
        f->state->setInputDraft(draft);
        QCOMPARE(composer()->sendButton()->isEnabled(), buttonEnabled);
        QTest::keyClick(input(), Qt::Key_Return);
        // A line-break-only draft enables the button, so the click is tried too; the draft must
        // still come back unchanged with no message or request.
        if (buttonEnabled) {
            QTest::mouseClick(composer()->sendButton(), Qt::LeftButton);
        }
        waitForRequestsSent(devService());
        QCOMPARE(f->state->inputDraft(), draft);
        QVERIFY(f->state->messages().isEmpty());
        QCOMPARE(chatRequests(), size_t(0));
    }

    void sendButton() {
        scriptAnswer({textDelta("Ok"), finishFrame()});
        f->state->setInputDraft(QStringLiteral("By click"));
        QCOMPARE(composer()->sendButton()->accessibleName(), QStringLiteral("Send"));
        QCOMPARE(composer()->sendButton()->toolTip(), QStringLiteral("Send (Enter)"));
        QTest::mouseClick(composer()->sendButton(), Qt::LeftButton);
        QTRY_COMPARE(f->state->messages().size(), 2);
        QTRY_VERIFY(!f->state->isStreaming());
    }

    // While an answer streams: Return does nothing, the field stays editable, Escape or the
    // stop button ends the answer.
    void whileStreaming_data() {
        QTest::addColumn<bool>("useEscape");
        QTest::newRow("escape") << true;
        QTest::newRow("stop button") << false;
    }
    void whileStreaming() {
        QFETCH(bool, useEscape);
        Started running = startStalledAnswer();
        QVERIFY(composer()->stopButton()->isVisible());
        QCOMPARE(composer()->stopButton()->toolTip(), QStringLiteral("Stop generating (Esc)"));
        // Focus is set again before typing so the key clicks reach the field while the stop button
        // is showing.
        input()->setFocus();
        QTest::keyClicks(input(), QStringLiteral("next"));
        QTest::keyClick(input(), Qt::Key_Return);
        f->settle();
        QCOMPARE(f->state->inputDraft(), QStringLiteral("next"));
        // Still just the one stalled request: Return during an answer queues nothing and the typed
        // text stays in the draft.
        QCOMPARE(chatRequests(), size_t(1));
        QVERIFY(f->state->isStreaming());

        if (useEscape) {
            QTest::keyClick(input(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(composer()->stopButton(), Qt::LeftButton);
        }
        QTRY_VERIFY(running.isDone());
        QVERIFY(!f->state->isStreaming());
        // Stopping ends the task and leaves a last message whose text mentions that it was
        // stopped.
        QVERIFY(f->state->messages().last().text().contains(QStringLiteral("stopped")));
        f->settle();
        QVERIFY(composer()->sendButton()->isVisible());
        // Text typed during the answer is still in the draft after the stop, with the send button
        // back.
        QCOMPARE(f->state->inputDraft(), QStringLiteral("next"));
    }

    void escapeWithoutAnswerDoesNothing() {
        f->state->setInputDraft(QStringLiteral("keep"));
        QTest::keyClick(input(), Qt::Key_Escape);
        QCOMPARE(f->state->inputDraft(), QStringLiteral("keep"));
    }

    void attach_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("block"); // appended to the draft; empty when refused
        QTest::addColumn<QString>("alert");
        QTest::newRow("yaml") << "config.yml" << QByteArray("a: 1")
                              << "\n\n```yml attachment=config.yml\na: 1\n```\n"
                              << "";
        // 2560 lines of 100 bytes make 256000 bytes, which is 250 × 1024, the largest file
        // accepted; the next row adds one byte and is refused.
        const QByteArray lines = QByteArray(99, 'a') + "\n"; // 100 bytes
        QTest::newRow("exactly the limit")
            << "big.txt" << lines.repeated(2560)
            << "\n\n```txt attachment=big.txt\n" + QString::fromLatin1(lines.repeated(2560)) + "\n```\n"
            << "";
        QTest::newRow("limit + 1") << "big.txt" << lines.repeated(2560) + "x"
                                   << ""
                                   << "File is too large (256 KB). Inline attachments are limited to 250 KB.";
        // These bytes are not valid UTF-8, so the file is refused with the text-only alert.
        QTest::newRow("not UTF-8") << "image.png" << QByteArray("\x89PNG\r\n\x1a\n\xff\xfe", 10) << ""
                                   << "Only text-based files are supported right now.";
        // Content that holds a triple-backtick fence is wrapped in a four-backtick fence, so the
        // inner fence cannot close the block early.
        QTest::newRow("fences inside") << "notes.md" << QByteArray("```\ncode\n```")
                                       << "\n\n````md attachment=notes.md\n```\ncode\n```\n````\n"
                                       << "";
    }
    void attach() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, block);
        QFETCH(QString, alert);
        f->state->setInputDraft(QStringLiteral("Look:"));
        // Focus is moved away first, so the hasFocus check below proves a successful attach puts
        // focus back in the input.
        f->view->messageList()->setFocus();
        // importFile reports its end through attachmentHandled, so the test waits for exactly one
        // emission before checking.
        QSignalSpy handled(composer(), &Composer::attachmentHandled);
        composer()->importFile(writeFile(name, bytes));
        QTRY_COMPARE(handled.count(), 1);
        if (alert.isEmpty()) {
            QCOMPARE(f->state->inputDraft(), QStringLiteral("Look:") + block);
            QVERIFY(!composer()->attachmentError());
            QVERIFY(input()->hasFocus());
            return;
        }
        // A refused file leaves the draft alone, records the alert text, and shows a single-button
        // box; pressing OK clears the recorded error.
        QCOMPARE(f->state->inputDraft(), QStringLiteral("Look:"));
        QCOMPARE(composer()->attachmentError(), std::optional<QString>(alert));
        QMessageBox* box = composer()->attachmentAlert();
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("Couldn't attach file"));
        QCOMPARE(box->text(), alert);
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().first()->text(), QStringLiteral("OK"));
        box->buttons().first()->click();
        QVERIFY(!composer()->attachmentError());
    }

    void attachingADirectoryIsRefused() {
        QSignalSpy handled(composer(), &Composer::attachmentHandled);
        // A directory cannot be read as a file, so the generic read error is reported.
        composer()->importFile(m_files.path());
        QTRY_COMPARE(handled.count(), 1);
        QCOMPARE(composer()->attachmentError(), std::optional<QString>("Couldn't read the file."));
    }

    // The picker starts in the home folder, then in the folder of the file chosen last.
    void filePickerOpensInTheLastFolderUsed() {
        // Each click on the attach button opens a QFileDialog named attachFileDialog inside the
        // window, which the lambda finds by name.
        const auto openPicker = [this] {
            QTest::mouseClick(composer()->attachButton(), Qt::LeftButton);
            return f->view->window()->findChild<QFileDialog*>(QStringLiteral("attachFileDialog"));
        };
        QFileDialog* dialog = openPicker();
        QVERIFY(dialog);
        QCOMPARE(dialog->directory().absolutePath(), QDir::home().absolutePath());
        QSignalSpy handled(composer(), &Composer::attachmentHandled);
        const QString path = writeFile(QStringLiteral("picked.txt"), "x");
        // Emits the dialog's own signal for a chosen file, so the composer takes the path without
        // the dialog's widgets being driven.
        emit dialog->fileSelected(path);
        QPointer<QFileDialog> first = dialog;
        dialog->close();
        QTRY_COMPARE(handled.count(), 1);
        QTRY_VERIFY(!first); // gone, so the next search finds the new picker

        dialog = openPicker();
        QVERIFY(dialog);
        // The second picker opens in the folder of the file chosen in the first.
        QCOMPARE(dialog->directory().absolutePath(), QFileInfo(path).absolutePath());
        dialog->close();
    }

    // The attach button works during an answer; the block waits in the draft.
    void attachWhileStreaming() {
        Started running = startStalledAnswer();
        QVERIFY(composer()->attachButton()->isEnabled());
        QSignalSpy handled(composer(), &Composer::attachmentHandled);
        composer()->importFile(writeFile(QStringLiteral("a.txt"), "x"));
        QTRY_COMPARE(handled.count(), 1);
        // The question was sent, which emptied the draft, so the draft now holds only the
        // attachment block.
        QCOMPARE(f->state->inputDraft(), QStringLiteral("\n\n```txt attachment=a.txt\nx\n```\n"));
        // Cancels the stalled answer so the task finishes before cleanup destroys the fixture.
        f->state->streamTask()->cancel();
        QTRY_VERIFY(running.isDone());
    }
};

// QTEST_MAIN runs the private slots in order, calling init before and cleanup after each test and
// each data row.
QTEST_MAIN(TestComposer)
#include "tst_composer.moc"
