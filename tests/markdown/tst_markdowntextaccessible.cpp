// What screen readers get of a run of answer text: its text with document positions as offsets,
// the selection both ways (the mouse's shows, a reader's is taken), where characters are, and
// the links as children that open like a click.
#include "markdown/MarkdownTextView.h"
#include "markdown/MarkdownView.h"
#include "media/MediaLoader.h"
#include "ui/Motion.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QDesktopServices>
#include <QTest>
#include <QTextDocument>

using namespace quelm;

namespace {

const QString kAnswer =
    QStringLiteral("# Title\n\nFirst with a [link](https://example.com/x) in it.\n\n"
                   "- one\n- two\n\n| a | b |\n|---|---|\n| [cell](mailto:a@example.com) | 2 |\n\n"
                   "> quoted [file](file:///etc/passwd)");

} // namespace

// Stands in for the user's browser.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class TestMarkdownTextAccessible : public QObject {
    Q_OBJECT
    MediaLoader m_media;
    std::unique_ptr<MarkdownView> m_view;
    MarkdownTextView* m_text = nullptr;
    QAccessibleInterface* m_iface = nullptr;
    QAccessibleTextInterface* m_textIface = nullptr;

private slots:
    void initTestCase() { Motion::setScale(0); }

    void init() {
        m_view = std::make_unique<MarkdownView>(m_media);
        m_view->setMarkdown(kAnswer);
        m_view->resize(400, m_view->heightForWidth(400));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QCOMPARE(m_view->textRunCount(), 1);
        m_text = qobject_cast<MarkdownTextView*>(m_view->pieceWidget(0, 0));
        QVERIFY(m_text);
        m_iface = QAccessible::queryAccessibleInterface(m_text);
        QVERIFY(m_iface);
        m_textIface = m_iface->textInterface();
        QVERIFY(m_textIface);
    }
    void cleanup() {
        m_view.reset();
        m_text = nullptr;
    }

    // Offsets are document positions: the text has one character per position, blocks and
    // cells apart on lines, and what a range reads is what copying it gives.
    void textIsTheRunsText() {
        const QTextDocument* document = m_text->document();
        QCOMPARE(m_textIface->characterCount(), document->characterCount() - 1);
        const QString all = m_textIface->text(0, m_textIface->characterCount());
        QCOMPARE(all.size(), m_textIface->characterCount());
        QVERIFY2(all.startsWith(QStringLiteral("Title\nFirst with a link in it.\n• one\n• two")),
                 qPrintable(all));
        QVERIFY(all.contains(QStringLiteral("quoted file")));
        QVERIFY(!all.contains(QChar::ParagraphSeparator));

        const int link = document->find(QStringLiteral("link")).selectionStart();
        QCOMPARE(m_textIface->text(link, link + 4), QStringLiteral("link"));
        m_textIface->setSelection(0, link - 7, link + 4);
        QVERIFY(m_text->hasSelection());
        QCOMPARE(m_text->selectedText(), QStringLiteral("with a link"));
        QCOMPARE(m_textIface->text(link - 7, link + 4), m_text->selectedText());
    }

    // A selection made with the mouse is the one a reader sees; one a reader makes or clears is
    // the view's.
    void selectionBothWays() {
        const int first = m_text->document()->find(QStringLiteral("First")).selectionStart();
        const int two = m_text->document()->find(QStringLiteral("two")).selectionEnd();
        QTest::mousePress(m_text, Qt::LeftButton, {}, m_text->cursorRect(first).center());
        QTest::mouseMove(m_text, m_text->cursorRect(two).center());
        QTest::mouseRelease(m_text, Qt::LeftButton, {}, m_text->cursorRect(two).center());
        QCOMPARE(m_textIface->selectionCount(), 1);
        int start = -1;
        int end = -1;
        m_textIface->selection(0, &start, &end);
        QCOMPARE(start, first);
        QCOMPARE(end, two);
        QCOMPARE(m_textIface->cursorPosition(), two);

        m_textIface->setCursorPosition(first);
        QVERIFY(!m_text->hasSelection());
        QCOMPARE(m_textIface->selectionCount(), 0);
        m_textIface->addSelection(two, first);
        QCOMPARE(m_text->selectedText(), m_textIface->text(first, two));
        m_textIface->removeSelection(0);
        QVERIFY(!m_text->hasSelection());
    }

    // Where a character is drawn and which character is at a point agree with each other.
    void characterPlaces() {
        const QString all = m_textIface->text(0, m_textIface->characterCount());
        for (const QString& word : {QStringLiteral("Title"), QStringLiteral("link"), QStringLiteral("two"),
                                    QStringLiteral("quoted")}) {
            const int offset = int(all.indexOf(word)) + 1;
            const QRect r = m_textIface->characterRect(offset);
            QVERIFY2(r.width() > 0 && r.height() > 0, qPrintable(word));
            QCOMPARE(m_textIface->offsetAtPoint(r.center()), offset);
        }
        QCOMPARE(m_textIface->offsetAtPoint(m_text->mapToGlobal(QPoint(-5, -5))), -1);
    }

    // Every link is a child with its text and destination, found again when the text changes;
    // pressing it opens it as a click would, so a local file never opens.
    void linksAreChildren() {
        LinkCatcher catcher;
        for (const char* scheme : {"https", "mailto", "file"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
        }
        const auto unset = qScopeGuard([] {
            for (const char* scheme : {"https", "mailto", "file"}) {
                QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
            }
        });

        QCOMPARE(m_iface->childCount(), 3);
        const QStringList names{QStringLiteral("link"), QStringLiteral("cell"), QStringLiteral("file")};
        const QStringList targets{QStringLiteral("https://example.com/x"),
                                  QStringLiteral("mailto:a@example.com"),
                                  QStringLiteral("file:///etc/passwd")};
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* link = m_iface->child(i);
            QVERIFY(link);
            QCOMPARE(link->role(), QAccessible::Link);
            QCOMPARE(link->parent(), m_iface);
            QCOMPARE(m_iface->indexOfChild(link), i);
            QCOMPARE(link->text(QAccessible::Name), names[i]);
            QAccessibleHyperlinkInterface* hyperlink = link->hyperlinkInterface();
            QVERIFY(hyperlink);
            QCOMPARE(hyperlink->anchorTarget(), targets[i]);
            QCOMPARE(m_textIface->text(hyperlink->startIndex(), hyperlink->endIndex()), names[i]);
            QCOMPARE(m_iface->childAt(link->rect().center().x(), link->rect().center().y()), link);
            link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        QCOMPARE(catcher.opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.com/x")),
                                              QUrl(QStringLiteral("mailto:a@example.com"))}));

        // The answer streams on: a new link at its end is a new child.
        m_view->setMarkdown(kAnswer + QStringLiteral(" and [more](https://example.com/more)"));
        QCOMPARE(m_iface->childCount(), 4);
        QCOMPARE(m_iface->child(3)->text(QAccessible::Name), QStringLiteral("more"));
        QCOMPARE(m_iface->child(3)->hyperlinkInterface()->anchorTarget(),
                 QStringLiteral("https://example.com/more"));
    }
};

QTEST_MAIN(TestMarkdownTextAccessible)
#include "tst_markdowntextaccessible.moc"
