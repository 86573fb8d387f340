// The body of an assistant message: chunking, tool summaries and rows, code blocks, the
// placeholder, and identities that survive a streamed answer.
#include "chat/AssistantPartsView.h"
#include "markdown/MarkdownCodeBlock.h"
#include "markdown/MarkdownView.h"
#include "media/MediaImageView.h"
#include "media/MediaLoader.h"
#include "markdown/MediaMarkdownView.h"
#include "chat/ShimmerText.h"
#include "markdown/ToolCodeBlock.h"
#include "chat/ToolDetailRow.h"
#include "chat/ToolGroupRow.h"
#include "ui/CopyFlashButton.h"
#include "ui/Motion.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QVariantAnimation>

using namespace quelm;

// Registers std::optional<QString> as a metatype so QTest data columns can carry an optional error
// or language, keeping an empty optional apart from an optional that holds an empty string.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Builds a ToolCall whose name is "tool_" plus the id, so call("3") has id "3" and name "tool_3";
// by default it is completed, with no input, output or error.
ToolCall call(const QString& id, ToolState state = ToolState::Completed, const QString& input = QString(),
              const QString& output = QString(), std::optional<QString> error = std::nullopt) {
    return ToolCall{id, QStringLiteral("tool_") + id, input, output, std::move(error), state};
}

// Parts from a pattern such as "ttxt": t = tool part, x = text part.
QList<MessagePart> partsFrom(const QString& pattern) {
    QList<MessagePart> parts;
    // n counts every character from 1, so "ttx" yields tools with ids "1" and "2" and the text
    // part "text 3"; any character other than 't' makes a text part.
    int n = 0;
    for (QChar c : pattern) {
        ++n;
        parts << (c == QLatin1Char('t') ? MessagePart::makeTool(call(QString::number(n)))
                                        : MessagePart::makeText(QStringLiteral("text %1").arg(n)));
    }
    return parts;
}

// Renders chunks as one space-separated string, each text chunk as "text" and each tool chunk as
// "tools" plus its tool count, so expectations read like "tools2 text tools1".
QString describe(const QList<AssistantPartsView::Chunk>& chunks) {
    QStringList out;
    for (const auto& c : chunks) {
        out << (c.kind == AssistantPartsView::Chunk::Kind::Text
                    ? QStringLiteral("text")
                    : QStringLiteral("tools%1").arg(c.tools.size()));
    }
    return out.join(QLatin1Char(' '));
}

// Returns the first MarkdownCodeBlock among root's descendants, or null when there is none;
// callers verify the result before using it.
MarkdownCodeBlock* firstCodeBlock(QWidget* root) {
    return root->findChild<MarkdownCodeBlock*>();
}

} // namespace

// m_media is one MediaLoader shared by every AssistantPartsView and MediaMarkdownView the slots
// construct.
class TestAssistantParts : public QObject {
    Q_OBJECT
    MediaLoader m_media;

private slots:
    // Every slot runs with Motion's scale at 0; expandAndCollapseAnimate raises it to 1 only while
    // it runs and puts 0 back when it leaves.
    void initTestCase() { Motion::setScale(0); }

    // Consecutive tool parts merge into one tool chunk while each text part stays its own chunk,
    // so "xx" gives two text chunks and "txtttx" gives tools1 text tools3 text; an empty pattern
    // gives no chunks at all.
    void chunking_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << ""
                              << "";
        QTest::newRow("text, text: two chunks") << "xx"
                                                << "text text";
        QTest::newRow("tool, tool, text, tool") << "ttxt"
                                                << "tools2 text tools1";
        QTest::newRow("only tools: the trailing run is closed") << "tt"
                                                                << "tools2";
        QTest::newRow("text between runs") << "txtttx"
                                           << "tools1 text tools3 text";
    }
    void chunking() {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(describe(AssistantPartsView::chunks(partsFrom(pattern))), expected);
    }

    // Chunk ids must hold when a text chunk grows and a part is appended: with "ttx", the tool run
    // and the text keep their ids after the text gains " more" and a fourth tool part opens a
    // third chunk.
    void chunkIdsAreStable() {
        QList<MessagePart> parts = partsFrom(QStringLiteral("ttx"));
        const auto first = AssistantPartsView::chunks(parts);
        parts[2].text += QStringLiteral(" more");
        parts << MessagePart::makeTool(call(QStringLiteral("9")));
        const auto second = AssistantPartsView::chunks(parts);
        QCOMPARE(second[0].id, first[0].id);
        QCOMPARE(second[1].id, first[1].id);
        // Distinct chunks must still get distinct ids.
        QVERIFY(second[0].id != second[1].id);
    }

    // Any running call makes the header "Running N tools…", ahead of any failure; otherwise
    // failures give "N tools (k failed)", and a list with neither running nor failed calls reads
    // "Ran N tools", even for zero calls.
    void summary_data() {
        QTest::addColumn<QList<ToolState>>("states");
        QTest::addColumn<QString>("expected");
        using S = ToolState;
        QTest::newRow("running wins over failed") << QList<S>{S::Running, S::Failed} << "Running 2 tools…";
        QTest::newRow("one failed of three")
            << QList<S>{S::Completed, S::Failed, S::Completed} << "3 tools (1 failed)";
        QTest::newRow("all completed") << QList<S>{S::Completed, S::Completed} << "Ran 2 tools";
        QTest::newRow("empty") << QList<S>{} << "Ran 0 tools";
    }
    void summary() {
        QFETCH(QList<ToolState>, states);
        QFETCH(QString, expected);
        // Ids are the indexes "0", "1", …, so every call in a row is distinct.
        QList<ToolCall> tools;
        for (int i = 0; i < states.size(); ++i) {
            tools << call(QString::number(i), states[i]);
        }
        QCOMPARE(ToolGroupRow::summary(tools), expected);
        ToolGroupRow row;
        row.setTools(tools);
        // A group of exactly one call is left out of the header check, because that case shows a
        // single detail row and hides the header button.
        if (tools.size() != 1) {
            QCOMPARE(row.headerText(), expected);
            QCOMPARE(row.headerButton()->accessibleName(), expected);
        }
    }

    // One call is shown as its own detail row with the group header hidden; when a second call
    // arrives, the single row goes away and the group starts collapsed with its rows collapsed,
    // even though the single row had been expanded.
    void singleCallShowsItsRow() {
        ToolGroupRow row;
        row.setTools({call(QStringLiteral("a"), ToolState::Running)});
        QVERIFY(row.singleRow());
        QVERIFY(!row.headerButton()->isVisibleTo(&row));
        row.singleRow()->setExpanded(true);
        // Growing to two calls replaces it with the collapsed group.
        row.setTools({call(QStringLiteral("a")), call(QStringLiteral("b"))});
        QVERIFY(!row.singleRow());
        QVERIFY(!row.isExpanded());
        QCOMPARE(row.rows().size(), 2);
        QVERIFY(!row.rows().first()->isExpanded());
    }

    // Each expected entry is a detail block's upper-cased caption in order: PARAMETERS appears for
    // non-empty input, RESULT for non-empty output without an error, and ERROR takes RESULT's
    // place whenever an error is set, even an empty one; no input, output or error gives no
    // blocks.
    void detailRow_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QStringList>("blocks"); // caption + "!" when in the error style
        QTest::newRow("input and output")
            << "{\"q\":1}"
            << "[1]" << std::optional<QString>() << QStringList{"PARAMETERS", "RESULT"};
        QTest::newRow("nothing yet") << ""
                                     << "" << std::optional<QString>() << QStringList{};
        QTest::newRow("error wins over output")
            << "{}"
            << "[1]" << std::optional<QString>("boom") << QStringList{"PARAMETERS", "ERROR!"};
        QTest::newRow("empty error still shows")
            << ""
            << "" << std::optional<QString>(QString()) << QStringList{"ERROR!"};
    }
    void detailRow() {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(std::optional<QString>, error);
        QFETCH(QStringList, blocks);
        ToolDetailRow row(call(QStringLiteral("x"), ToolState::Completed, input, output, error));
        // Detail blocks do not exist until the row button is clicked and the row expands.
        QVERIFY(row.detailBlocks().isEmpty());
        QTest::mouseClick(row.rowButton(), Qt::LeftButton);
        QVERIFY(row.isExpanded());
        QStringList shown;
        for (ToolCodeBlock* b : row.detailBlocks()) {
            shown << b->captionText() + (b->isError() ? QStringLiteral("!") : QString());
            // Every detail block is checked to carry no highlighting tokens, whatever its JSON
            // content.
            QVERIFY(b->tokens().isEmpty());
        }
        QCOMPARE(shown, blocks);
    }

    // Expanding grows the content into place and collapsing shrinks it away, ease-in-out
    // over 0.15 s; the row and the group alike.
    void expandAndCollapseAnimate_data() {
        // The same checks run on a ToolDetailRow with input and output and on a two-call
        // ToolGroupRow, whose header button reveals the "toolGroupList" child instead of
        // "toolDetails".
        QTest::addColumn<bool>("group");
        QTest::newRow("tool row") << false;
        QTest::newRow("group of tools") << true;
    }
    void expandAndCollapseAnimate() {
        QFETCH(bool, group);
        // The guard sets Motion's scale to 1 for this slot only and restores 0 when it goes out of
        // scope, including when a failed check returns early.
        struct MotionOn {
            MotionOn() { Motion::setScale(1); }
            ~MotionOn() { Motion::setScale(0); }
        } motion;
        ToolGroupRow groupRow;
        // Two calls are needed so the group shows its header button rather than a single detail
        // row.
        groupRow.setTools(
            {call(QStringLiteral("a"), ToolState::Completed, "{\"q\":1}", "[1]"), call(QStringLiteral("b"))});
        ToolDetailRow detailRow(call(QStringLiteral("x"), ToolState::Completed, "{\"q\":1}", "[1]"));
        QWidget* view = group ? static_cast<QWidget*>(&groupRow) : &detailRow;
        QAbstractButton* button = group ? groupRow.headerButton() : detailRow.rowButton();
        auto* content = view->findChild<QWidget*>(group ? QStringLiteral("toolGroupList")
                                                        : QStringLiteral("toolDetails"));
        auto* animation = content->findChild<QVariantAnimation*>(QStringLiteral("revealAnimation"));
        // Both children are found by object name and must exist before any click.
        QVERIFY(content && animation);
        view->resize(400, 40);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));

        // The animated value is the content height: expanding runs from 0 to a positive height
        // over 150 ms with an InOutCubic curve.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(content->isVisible());
        QCOMPARE(animation->state(), QAbstractAnimation::Running);
        QCOMPARE(animation->duration(), 150);
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::InOutCubic);
        QCOMPARE(animation->startValue().toInt(), 0);
        QVERIFY(animation->endValue().toInt() > 0);
        QTRY_COMPARE(animation->state(), QAbstractAnimation::Stopped);
        // Once the animation stops, the maximum-height cap is lifted back to QWIDGETSIZE_MAX, so
        // the revealed content can still grow afterwards.
        QCOMPARE(content->maximumHeight(), QWIDGETSIZE_MAX);
        QVERIFY(content->isVisible());

        // Collapsing animates down to 0 while the content stays visible; it is hidden only at the
        // end, and the height cap is lifted again.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(animation->state(), QAbstractAnimation::Running);
        QVERIFY(content->isVisible()); // still shrinking
        QCOMPARE(animation->endValue().toInt(), 0);
        QTRY_VERIFY(content->isHidden());
        QCOMPARE(content->maximumHeight(), QWIDGETSIZE_MAX);
    }

    // The accessible name joins the tool's name and its lower-case state, and setTool refreshes it
    // when the state changes.
    void detailRowLabel() {
        ToolCall search = call(QStringLiteral("1"), ToolState::Running);
        search.name = QStringLiteral("search");
        ToolDetailRow row(search);
        QCOMPARE(row.rowButton()->accessibleName(), QStringLiteral("Tool search — running"));
        search.state = ToolState::Failed;
        row.setTool(search);
        QCOMPARE(row.rowButton()->accessibleName(), QStringLiteral("Tool search — failed"));
    }

    void noPartsShowsThinking() {
        AssistantPartsView view(m_media);
        // The view is shown first so isVisible() reports the placeholder's real state.
        view.show();
        view.setParts({});
        QVERIFY(view.placeholder()->isVisible());
        QCOMPARE(view.placeholder()->text(), QStringLiteral("Thinking…"));
        QCOMPARE(view.placeholder()->accessibleName(), QStringLiteral("Generating response"));
        QVERIFY(view.chunkWidgets().isEmpty());
        // One text part hides the placeholder and adds exactly one chunk widget.
        view.setParts(partsFrom(QStringLiteral("x")));
        QVERIFY(!view.placeholder()->isVisible());
        QCOMPARE(view.chunkWidgets().size(), 1);
    }

    // The rows place three stops at phase − 0.25, phase and phase + 0.25, held within 0 to 1:
    // phase 0.1 gives 0, 0.1, 0.35 and phase 0.9 gives 0.65, 0.9, 1.
    void shimmerStops_data() {
        QTest::addColumn<qreal>("phase");
        QTest::addColumn<QList<qreal>>("positions");
        QTest::newRow("0.1") << 0.1 << QList<qreal>{0, 0.1, 0.35};
        QTest::newRow("0.9") << 0.9 << QList<qreal>{0.65, 0.9, 1};
        QTest::newRow("0") << 0.0 << QList<qreal>{0, 0, 0.25};
    }
    void shimmerStops() {
        QFETCH(qreal, phase);
        QFETCH(QList<qreal>, positions);
        const QGradientStops stops = ShimmerText::stops(phase);
        QCOMPARE(stops.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Adding 1 to both sides keeps qFuzzyCompare usable when a position is 0, which it
            // cannot handle directly.
            QVERIFY(qFuzzyCompare(1 + stops[i].first, 1 + positions[i]));
        }
        // The outer stops are fully transparent, so the band fades out at both edges.
        QCOMPARE(stops[0].second.alpha(), 0);
        QCOMPARE(stops[2].second.alpha(), 0);
        // 2001-01-01 00:00:00 UTC is phase 0; 0.8 s later half way.
        QCOMPARE(ShimmerText::phaseAt(978307200000LL), 0.0);
        QVERIFY(qFuzzyCompare(ShimmerText::phaseAt(978307200800LL), 0.5));
    }

    // An empty text part becomes a single space, while text of only spaces is kept as it is, so "
    // " stays two spaces.
    void emptyTextPartIsASpace() {
        AssistantPartsView view(m_media);
        view.setParts({MessagePart::makeText(QString()), MessagePart::makeText(QStringLiteral("  "))});
        QCOMPARE(qobject_cast<MediaMarkdownView*>(view.chunkWidgets()[0])->text(), QStringLiteral(" "));
        QCOMPARE(qobject_cast<MediaMarkdownView*>(view.chunkWidgets()[1])->text(), QStringLiteral("  "));
    }

    // The caption is the fence's first info word upper-cased, with surrounding spaces trimmed and
    // anything after that word dropped, for both backtick and tilde fences; a bare fence gives
    // neither a caption nor a language.
    void fenceCaption_data() {
        QTest::addColumn<QString>("fence");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<std::optional<QString>>("language");
        QTest::newRow("spaced language") << "``` json \n{}\n```"
                                         << "JSON" << std::optional<QString>("json");
        QTest::newRow("no language") << "```\nplain\n```"
                                     << "" << std::optional<QString>();
        QTest::newRow("info after the language") << "~~~python title=x\npass\n~~~"
                                                 << "PYTHON" << std::optional<QString>("python");
    }
    void fenceCaption() {
        QFETCH(QString, fence);
        QFETCH(QString, caption);
        QFETCH(std::optional<QString>, language);
        MediaMarkdownView view(m_media);
        view.setText(fence);
        MarkdownCodeBlock* block = firstCodeBlock(&view);
        QVERIFY(block);
        QCOMPARE(block->captionText(), caption);
        QCOMPARE(block->hasCaption(), !caption.isEmpty());
        QCOMPARE(block->codeBlock()->language(), language);
        // The caption lives on the MarkdownCodeBlock wrapper, not on its inner code block.
        QCOMPARE(block->codeBlock()->captionText(), QString()); // the block itself has no title
    }

    // The clipboard must receive only the fence's contents, without the language line, the fences
    // or the surrounding paragraphs; the button's symbol then turns to a checkmark and goes back
    // to "doc.on.doc" within five seconds.
    void copyButtonCopiesExactlyTheCode() {
        const QString code = QStringLiteral("{\n  \"a\": 1,\n  \"b\": [true]\n}");
        MediaMarkdownView view(m_media);
        view.setText(QStringLiteral("Before\n\n```json\n") + code + QStringLiteral("\n```\n\nAfter"));
        view.resize(500, 400);
        view.show();
        MarkdownCodeBlock* block = firstCodeBlock(&view);
        QVERIFY(block);
        // Tokens must be present, so the copy is checked on highlighted code.
        QVERIFY(!block->codeBlock()->tokens().isEmpty());
        // Seeding the clipboard with "old" makes the later comparison prove a fresh write.
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        CopyFlashButton* copy = block->codeBlock()->copyButton();
        QCOMPARE(copy->symbol(), QStringLiteral("doc.on.doc"));
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), code);
        QCOMPARE(copy->symbol(), QStringLiteral("checkmark"));
        QTRY_COMPARE_WITH_TIMEOUT(copy->symbol(), QStringLiteral("doc.on.doc"), 5000);
    }

    // The caption is upper-cased, and the copy button rests at opacity 0.001, rising to 1 only
    // while the pointer is over the "codeBox" child.
    void copyButtonAppearsOnHover() {
        ToolCodeBlock block(QStringLiteral("Parameters"), QStringLiteral("{}"), false, std::nullopt);
        block.resize(300, 80);
        block.show();
        QCOMPARE(block.captionText(), QStringLiteral("PARAMETERS"));
        QCOMPARE(block.copyButtonOpacity(), 0.001);
        QWidget* box = block.findChild<QWidget*>(QStringLiteral("codeBox"));
        // Enter and Leave events are sent straight to codeBox, so no real pointer movement is
        // needed.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(box, &enter);
        QCOMPARE(block.copyButtonOpacity(), 1.0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(box, &leave);
        QCOMPARE(block.copyButtonOpacity(), 0.001);
    }

    // Only a block that is not an error and has a non-empty language is highlighted; an error
    // block stays plain even with a language.
    void codeBlockStyles_data() {
        QTest::addColumn<bool>("error");
        QTest::addColumn<std::optional<QString>>("language");
        QTest::addColumn<bool>("coloured");
        QTest::newRow("language") << false << std::optional<QString>("js") << true;
        QTest::newRow("error ignores the language") << true << std::optional<QString>("js") << false;
        QTest::newRow("empty language") << false << std::optional<QString>(QString()) << false;
        QTest::newRow("no language") << false << std::optional<QString>() << false;
    }
    void codeBlockStyles() {
        QFETCH(bool, error);
        QFETCH(std::optional<QString>, language);
        QFETCH(bool, coloured);
        // A null caption leaves the caption text empty.
        ToolCodeBlock block(std::nullopt, QStringLiteral("const x = 1 // c"), error, language);
        QCOMPARE(!block.tokens().isEmpty(), coloured);
        QCOMPARE(block.captionText(), QString());
    }

    // A group the user expanded, with its first row also expanded, must keep the same widgets and
    // state through 100 streamed updates; the running call completes midway, after which the
    // header reads "Ran 2 tools".
    void expandedGroupSurvivesStreaming() {
        AssistantPartsView view(m_media);
        view.resize(600, 800);
        view.show();
        QList<MessagePart> parts{
            MessagePart::makeTool(call(QStringLiteral("a"), ToolState::Completed, "{}", "[1]")),
            MessagePart::makeTool(call(QStringLiteral("b"), ToolState::Running)),
            MessagePart::makeText(QStringLiteral("Start.\n\n![chart](chart.png)\n\n"))};
        view.setParts(parts, true);
        auto* group = qobject_cast<ToolGroupRow*>(view.chunkWidgets().first());
        auto* text = qobject_cast<MediaMarkdownView*>(view.chunkWidgets().last());
        QVERIFY(group && text);
        QTest::mouseClick(group->headerButton(), Qt::LeftButton);
        QVERIFY(group->isExpanded());
        group->rows().first()->setExpanded(true);
        auto* markdown = qobject_cast<MarkdownView*>(text->segmentWidget(0));
        QVERIFY(markdown);
        // The image widget in the text chunk's first segment is kept so it can be compared after
        // streaming.
        auto* image = qobject_cast<MediaImageView*>(markdown->pieceWidget(1, 0));
        QVERIFY(image);

        for (int i = 0; i < 100; ++i) {
            parts[2].text += QStringLiteral("word%1 ").arg(i);
            // Midway through, the running call completes with output, and this must update the
            // header without replacing the group.
            if (i == 50) {
                parts[1].tool.state = ToolState::Completed;
                parts[1].tool.outputJSON = QStringLiteral("done");
            }
            view.setParts(parts, true);
        }
        QCOMPARE(view.chunkWidgets().first(), group);
        QCOMPARE(view.chunkWidgets().last(), text);
        QVERIFY(group->isExpanded());
        QVERIFY(group->rows().first()->isExpanded());
        QCOMPARE(group->headerText(), QStringLiteral("Ran 2 tools"));
        // The same image pointer shows the image was not recreated while text kept growing after
        // it.
        QCOMPARE(markdown->pieceWidget(1, 0), image);
        QVERIFY(markdown->markdown().endsWith(QStringLiteral("word99 ")));
    }

    // The list holding the view hands a streaming answer on once a frame; the view adds no
    // frame of its own.
    void streamedPartsShowAtOnce() {
        // Two back-to-back updates must show the latest text at once, with no event loop run in
        // between.
        AssistantPartsView view(m_media);
        QList<MessagePart> parts{MessagePart::makeText(QStringLiteral("a"))};
        view.setParts(parts, true);
        parts[0].text += QStringLiteral("b");
        view.setParts(parts, true);
        QCOMPARE(qobject_cast<MediaMarkdownView*>(view.chunkWidgets().first())->text(), QStringLiteral("ab"));
    }
};

// QTEST_MAIN creates a QApplication, which these slots need because they build widgets and use the
// clipboard.
QTEST_MAIN(TestAssistantParts)
#include "tst_assistantparts.moc"
