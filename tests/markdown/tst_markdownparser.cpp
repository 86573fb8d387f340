// The Markdown parse when more than one thread parses.

#include "markdown/MarkdownParser.h"

#include <QTest>
#include <QThread>

#include <cmark-gfm.h>

#include <atomic>
#include <memory>

using namespace quelm;

namespace {

// The kinds of node in a tree that the extensions make: "table", "strikethrough" and
// "link" (the autolink), each listed once.
QStringList extensionNodes(const MarkdownTree& tree) {
    QStringList found;
    if (!tree) {
        return found;
    }
    cmark_iter* iter = cmark_iter_new(tree.get());
    for (cmark_event_type event = cmark_iter_next(iter); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iter)) {
        const QString type = QString::fromUtf8(cmark_node_get_type_string(cmark_iter_get_node(iter)));
        if (event == CMARK_EVENT_ENTER && !found.contains(type) &&
            (type == "table" || type == "strikethrough" || type == "link")) {
            found.append(type);
        }
    }
    cmark_iter_free(iter);
    found.sort();
    return found;
}

} // namespace

class TestMarkdownParser : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { MarkdownParser::setBudgetMs(150); }

    // Parses on two threads at once (the GUI's and a worker's) keep every extension.
    void concurrentParsesKeepTheirExtensions() {
        // Nothing here is slow: a parse that waits for the other thread must not give up.
        MarkdownParser::setBudgetMs(60 * 60 * 1000);
        const QByteArray text = "| a | b |\n|---|---|\n| 1 | 2 |\n\n~~gone~~ see www.example.com now\n";
        const QStringList expected{"link", "strikethrough", "table"};
        QCOMPARE(extensionNodes(MarkdownParser::parse(text)), expected);

        constexpr int kParses = 5000;
        std::atomic<int> spoiled{0};
        auto parseMany = [&] {
            for (int i = 0; i < kParses; ++i) {
                if (extensionNodes(MarkdownParser::parse(text)) != expected) {
                    ++spoiled;
                }
            }
        };
        std::unique_ptr<QThread> other(QThread::create(parseMany));
        other->start();
        parseMany();
        QVERIFY(other->wait());
        QCOMPARE(spoiled.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMarkdownParser)
#include "tst_markdownparser.moc"
