// What the chat screen leaves on the screen while an answer streams in, the list scrolls and the
// window is resized: the list only repaints what changed (rows blitted when they move, rows
// drawing only what is new when they grow), so every step is checked against the same area
// painted afresh. Nothing may be left unpainted or stale.

#include "ChatViewHarness.h"

#include "chat/AssistantPartsView.h"
#include "chat/JumpToLatestButton.h"
#include "chat/MessageList.h"
#include "service/HTTP.h"

#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

using namespace quelm;
using namespace quelm::test;

class TestChatViewRepaint : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatViewFixture> f;
    std::shared_ptr<dev::Gate> m_pieces;
    int m_released = 0;

    MessageList* list() const { return f->view->messageList(); }

    // An answer of prose, a list and code that arrives piece by piece as the test lets it.
    Started sendSlow(int pieces) {
        dev::ScriptedResponse r;
        r.contentType = "text/event-stream";
        r.headers.push_back({"x-conversation-id", "conv-repaint"});
        for (int i = 0; i < pieces; ++i) {
            QString text = QStringLiteral("Piece %1 of the answer, with **bold** words, long enough to wrap "
                                          "in the column. ")
                               .arg(i);
            if (i % 4 == 3) {
                text += QStringLiteral("\n\n- an item\n- another item\n\n");
            }
            if (i % 7 == 6) {
                text += QStringLiteral("\n\n```cpp\nint x = %1;\n```\n\n").arg(i);
            }
            r.chunks.push_back(frame(textDelta(text)));
        }
        r.chunks.push_back(frame(finishFrame()));
        m_pieces = std::make_shared<dev::Gate>();
        m_released = 0;
        r.chunkGate = m_pieces;
        r.times = 1;
        devService().script("POST", "/v1/chat", r);
        f->state->setInputDraft(QStringLiteral("Tell me a lot"));
        return start(f->state->send());
    }

    // Lets one more piece through; true once it is on screen.
    [[nodiscard]] bool releasePiece() {
        ++m_released;
        m_pieces->release(1);
        const QString last = QStringLiteral("Piece %1 of").arg(m_released - 1);
        return QTest::qWaitFor([&] {
            const QList<ChatMessage>& messages = f->state->messages();
            if (messages.isEmpty() || !messages.last().text().contains(last)) {
                return false;
            }
            AssistantMessageRow* row = answerAt(*f->view, int(messages.size()) - 1);
            return row && row->partsView() && !f->view->hasPendingStreamedText();
        });
    }

    void wheel(int angle) {
        const QPointF pos(list()->viewport()->width() / 2.0, 100);
        QWheelEvent event(pos, list()->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list()->viewport(), &event);
    }

    // The list's area as the screen last showed it.
    QImage listOnScreen() const {
        const QRect area(list()->mapTo(f->view.get(), QPoint(0, 0)), list()->size());
        return f->view->screen()->grabWindow(f->view->winId()).toImage().copy(area);
    }

    // Pixels of the list's area that differ between the screen (as last painted) and a fresh
    // paint of the same area. A gradient lands a level apart depending on where the painted
    // area starts, so only a difference of more than that counts.
    int stalePixels() const {
        const QRect area(list()->viewport()->mapTo(f->view.get(), QPoint(0, 0)), list()->viewport()->size());
        const QImage shown = f->view->screen()->grabWindow(f->view->winId()).toImage().copy(area);
        return pixelsApart(shown, f->view->grab(area).toImage());
    }

    static int pixelsApart(const QImage& first, const QImage& second) {
        const QImage a = first.convertToFormat(QImage::Format_RGB32);
        const QImage b = second.convertToFormat(QImage::Format_RGB32);
        if (a.size() != b.size()) {
            return a.width() * a.height();
        }
        const auto apart = [](QRgb x, QRgb y) {
            return std::abs(qRed(x) - qRed(y)) > 2 || std::abs(qGreen(x) - qGreen(y)) > 2 ||
                   std::abs(qBlue(x) - qBlue(y)) > 2;
        };
        int count = 0;
        for (int y = 0; y < a.height(); ++y) {
            const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                count += apart(p[x], q[x]);
            }
        }
        return count;
    }

private slots:
    void initTestCase() { devService(); }
    void init() {
        f = std::make_unique<ChatViewFixture>();
        // The answer waits at the gate while the screen is compared, longer than a stalled
        // download may take elsewhere in the tests.
        HTTP::setTimeoutMs(60000);
    }
    void cleanup() {
        if (m_pieces) {
            m_pieces->open();
        }
        f.reset();
    }

    // Streaming while the list follows (every row moves up a line at a time), scrolling up
    // while the answer still grows below, resizing, and following again.
    void screenMatchesAFreshPaint_data() {
        QTest::addColumn<QSize>("size");
        // Narrow: the screen's tinted corner lies over much of the rows' text. Wide (still
        // within a common X screen): over less of it.
        QTest::newRow("narrow") << QSize(640, 520);
        QTest::newRow("wide") << QSize(1240, 620);
    }
    void screenMatchesAFreshPaint() {
        QFETCH(QSize, size);
        f->view->resize(size);
        f->settle();
        constexpr int kPieces = 36;
        Started running = sendSlow(kPieces);
        for (int i = 0; i < 20; ++i) {
            QVERIFY(releasePiece());
            QTRY_COMPARE(stalePixels(), 0);
        }
        QVERIFY(list()->stickToBottom());
        QVERIFY(list()->verticalScrollBar()->maximum() > 0); // the rows have moved

        // Up a few notches: the list stops following and the rows move down.
        for (int i = 0; i < 3; ++i) {
            wheel(120);
            QTRY_COMPARE(stalePixels(), 0);
        }
        QVERIFY(!list()->stickToBottom());
        QTRY_VERIFY(list()->jumpButton()->isVisible());
        for (int i = 0; i < 4; ++i) {
            QVERIFY(releasePiece());
            QTRY_COMPARE(stalePixels(), 0);
        }

        // Narrower and wider: every row wraps anew.
        f->view->resize(size.width() - 90, size.height() + 40);
        QTRY_COMPARE(stalePixels(), 0);
        f->view->resize(size);
        QTRY_COMPARE(stalePixels(), 0);

        // Following again, to the end of the answer.
        list()->jumpToLatest();
        QTRY_VERIFY(list()->isShowingEnd());
        while (m_released < kPieces) {
            QVERIFY(releasePiece());
            QTRY_COMPARE(stalePixels(), 0);
        }
        m_pieces->open();
        QTRY_VERIFY(running.isDone());
        QTRY_COMPARE(stalePixels(), 0);
    }

    // Leaving the empty state for a conversation, the list fades in from the screen's
    // background: when the fade has hardly begun, the list's area shows the background alone,
    // neither the rows nor what the empty state showed there.
    void theListFadesInFromTheBackground() {
        addLongConversation(QStringLiteral("conv-fade"), 6);
        // So slow that the fade has hardly begun when the screen is looked at.
        Motion::setScale(1000);
        const auto restoreMotion = qScopeGuard([] { Motion::setScale(0); });
        runTask(f->state->openConversation(QStringLiteral("conv-fade")));
        QTRY_VERIFY(list()->isVisible() && list()->builtRowCount() > 0);
        QImage background(list()->size(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&background);
            f->view->paintBackdropBehind(list(), painter, list()->rect(), QRegion());
        }
        QTRY_COMPARE(pixelsApart(listOnScreen(), background), 0);
    }
};

QTEST_MAIN(TestChatViewRepaint)
#include "tst_chatview_repaint.moc"
