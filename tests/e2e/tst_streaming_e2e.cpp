#include "support/AppSession.h"

#include <QTest>

#include <memory>

using namespace quelm;

// An answer streaming into the real window on an X server, held frame by frame at the
// development service so that each state can be captured: following the answer as it grows
// below an earlier one, scrolled up while it goes on growing, after a resize, and done. The
// screenshots (streaming-*.png in the artifacts) show what the window really holds, not a
// fresh paint of it: rows moved by copying pixels, rows that only draw what is new, the fade
// at the answer's end and the tinted corner of the backdrop.
class TestStreamingEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void streamsScrollsAndResizes() {
        QUELM_SKIP_UNLESS_USABLE(m_session);
        QVERIFY2(m_session.startSignedIn(), qPrintable(m_session.log()));
        const QString window = m_session.activateMainWindow();
        QVERIFY2(!window.isEmpty(), "no main window");

        // A first answer in full, so that the second one grows below it and moves it up.
        QVERIFY(m_session.ask("How do sync conflicts work?"));
        QVERIFY2(m_session.waitForLine("[StateTrace] isStreaming false"), qPrintable(m_session.output()));

        auto frames = std::make_shared<dev::Gate>();
        m_session.service().withState([&](dev::DevState& s) {
            s.chatFrameGate = frames;
            return 0;
        });
        QVERIFY2(m_session.ask("And which copy wins?"), qPrintable(m_session.output()));
        const auto release = [&](int count) {
            const int before = frames->arrivals() - frames->waiting();
            frames->release(count);
            return QTest::qWaitFor([&] { return frames->arrivals() - frames->waiting() >= before + count; });
        };
        QVERIFY(release(40));
        QVERIFY(m_session.screenshot("streaming-following.png"));

        // Up three notches over the list: the list stops following while the answer grows.
        const QSize size = m_session.windowSize(window);
        test::AppSession::run("xdotool",
                              {"mousemove", "--window", window, QString::number(size.width() * 2 / 3),
                               QString::number(size.height() / 3)});
        test::AppSession::run("xdotool", {"click", "--repeat", "3", "--delay", "60", "4"});
        QVERIFY(m_session.screenshot("streaming-scrolled.png"));
        QVERIFY(release(8));
        QVERIFY(m_session.screenshot("streaming-grown-below.png"));

        test::AppSession::run("xdotool", {"windowsize", "--sync", window, QString::number(size.width() - 160),
                                          QString::number(size.height() - 60)});
        QVERIFY(m_session.screenshot("streaming-resized.png"));

        frames->open();
        QVERIFY2(
            QTest::qWaitFor([&] { return m_session.output().count("[StateTrace] isStreaming false\n") >= 2; },
                            30000),
            qPrintable(m_session.output()));
        QVERIFY(m_session.screenshot("streaming-done.png"));
    }

private:
    test::AppSession m_session;
};

QTEST_MAIN(TestStreamingEndToEnd)
#include "tst_streaming_e2e.moc"
