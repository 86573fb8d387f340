#include "markdown/ParallelTextLayout.h"
#include "support/QtWarnings.h"

#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QWidget>

#include <memory>
#include <vector>

using namespace quelm;

namespace {

// What Qt says when an object is used from a thread it does not live in.
const QStringList kThreadWarnings = {
    QStringLiteral("QBasicTimer"),
    QStringLiteral("Timers cannot"),
    QStringLiteral("different thread"),
    QStringLiteral("moveToThread"),
    QStringLiteral("QObject::"),
};

QString paragraphs(int count, int seed) {
    QString text;
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("Paragraph %1 of run %2: the sync service keeps both copies when two machines "
                               "edit the same file, and tells you which one it kept.\n")
                    .arg(i)
                    .arg(seed);
    }
    return text;
}

} // namespace

class TestParallelTextLayout : public QObject {
    Q_OBJECT

private slots:
    // Documents laid out on the pool's threads are laid out there as their own, and are back in
    // the caller's thread (and, laid out in place, under their views) when done: the timers their
    // layouts start and the views that delete them find them where they live.
    void documentsUsedOnlyInTheirThread_data() {
        QTest::addColumn<bool>("inBackground");
        QTest::newRow("in place") << false;
        QTest::newRow("in the background") << true;
    }
    void documentsUsedOnlyInTheirThread() {
        QFETCH(bool, inBackground);
        test::QtWarnings warnings;
        constexpr int kRuns = 24;
        constexpr qreal kWidth = 300;
        auto views = std::make_unique<std::vector<std::unique_ptr<QWidget>>>();
        std::vector<QTextDocument*> documents;
        std::vector<qreal> expectedHeights;
        std::vector<std::pair<QTextDocument*, qreal>> pending;
        for (int i = 0; i < kRuns; ++i) {
            const QString text = paragraphs(40 + i * 5, i);
            QTextDocument reference;
            reference.setPlainText(text);
            reference.setTextWidth(kWidth);
            expectedHeights.push_back(reference.size().height());

            auto& view = views->emplace_back(std::make_unique<QWidget>());
            auto* document = new QTextDocument(inBackground ? nullptr : view.get());
            document->setPlainText(text);
            // Laid out once at another width on this thread first, as a shown answer is.
            document->setTextWidth(kWidth * 2);
            document->size();
            documents.push_back(document);
            pending.emplace_back(document, kWidth);
        }
        if (inBackground) {
            auto future = ParallelTextLayout::layOutInBackground(pending);
            future.waitForFinished();
            for (size_t i = 0; i < documents.size(); ++i) {
                documents[i]->setParent((*views)[i].get());
            }
        } else {
            ParallelTextLayout::layOut(pending);
        }
        for (size_t i = 0; i < documents.size(); ++i) {
            QCOMPARE(documents[i]->thread(), QThread::currentThread());
            QCOMPARE(documents[i]->parent(), (*views)[i].get());
            QCOMPARE(documents[i]->textWidth(), kWidth);
            QCOMPARE(documents[i]->size().height(), expectedHeights[i]);
        }
        // Their layouts' timers run out here, and the views go with their documents.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        views.reset();
        QCoreApplication::processEvents();
        QVERIFY2(warnings.matching(kThreadWarnings).isEmpty(),
                 qPrintable(warnings.matching(kThreadWarnings).join('\n')));
    }
};

QTEST_MAIN(TestParallelTextLayout)
#include "tst_paralleltextlayout.moc"
