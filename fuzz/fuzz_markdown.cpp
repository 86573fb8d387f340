// Answer Markdown from parse through document building to the view.
//
// Property: a view that is given a prefix of the text (or two, as an answer streams in) and then
// the whole text ends exactly like a view built from the whole text in one go: the same blocks,
// the same pieces, the same code, images and text runs, and text documents with the same content
// and formats. The incremental path reuses the blocks before the changed tail, so anything it
// restores wrongly shows up here.
#include "support/FuzzSupport.h"

#include "markdown/MarkdownCodeBlock.h"
#include "markdown/MarkdownParser.h"
#include "markdown/MarkdownTextView.h"
#include "markdown/MarkdownView.h"
#include "markdown/ToolCodeBlock.h"
#include "media/MediaImageView.h"
#include "media/MediaLoader.h"

#include <QStringList>
#include <QTextDocument>

#include <cstdint>

using namespace quelm;

namespace {

// Everything a reader of the view can tell apart, as text.
QString snapshot(const MarkdownView& view) {
    QStringList out;
    out << QStringLiteral("blocks %1, text runs %2").arg(view.blockCount()).arg(view.textRunCount());
    for (int b = 0; b < view.blockCount(); ++b) {
        for (int p = 0; p < view.pieceCount(b); ++p) {
            QWidget* widget = view.pieceWidget(b, p);
            switch (view.pieceKind(b, p)) {
            case MarkdownPiece::Kind::Text:
                fuzz::check(qobject_cast<MarkdownTextView*>(widget), "a text piece is shown by a text view",
                            out.join(QLatin1Char('\n')) +
                                QStringLiteral("\n%1.%2 text in a %3")
                                    .arg(b)
                                    .arg(p)
                                    .arg(widget ? widget->metaObject()->className() : "null"));
                out << QStringLiteral("%1.%2 text: %3").arg(b).arg(p).arg(view.pieceText(b, p));
                break;
            case MarkdownPiece::Kind::Code: {
                const auto* code = qobject_cast<MarkdownCodeBlock*>(widget);
                out << QStringLiteral("%1.%2 code [%3]: %4")
                           .arg(b)
                           .arg(p)
                           .arg(code ? code->captionText() : QStringLiteral("?"),
                                code ? code->codeBlock()->text() : QString());
                break;
            }
            case MarkdownPiece::Kind::Image: {
                const auto* image = qobject_cast<MediaImageView*>(widget);
                out << QStringLiteral("%1.%2 image: %3")
                           .arg(b)
                           .arg(p)
                           .arg(image ? image->rawURL().toString() : QStringLiteral("?"));
                break;
            }
            }
        }
    }
    for (QWidget* widget : view.itemWidgets()) {
        if (const auto* run = qobject_cast<MarkdownTextView*>(widget)) {
            out << QStringLiteral("run:\n") + run->document()->toHtml();
        } else {
            out << QString::fromLatin1(widget->metaObject()->className());
        }
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureGuiApplication();
    // Every parse must finish: a fallback to plain text on a busy machine is not a finding.
    MarkdownParser::setBudgetMs(600000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    // Two cut points, as fractions of the text, taken from the first two bytes.
    const qsizetype first = text.size() * data[0] / 256;
    const qsizetype second = first + (text.size() - first) * data[1] / 256;

    static MediaLoader media;
    MarkdownView whole(media);
    whole.setMarkdown(text);
    const QString expected = snapshot(whole);

    MarkdownView streamed(media);
    streamed.setMarkdown(text.left(first));
    streamed.setMarkdown(text.left(second));
    streamed.setMarkdown(text);
    const QString actual = snapshot(streamed);
    fuzz::check(actual == expected, "a view fed prefixes ends like one built in one go",
                QStringLiteral("prefixes at %1 and %2 of %3\nstreamed:\n%4\n\nin one go:\n%5")
                    .arg(first)
                    .arg(second)
                    .arg(text.size())
                    .arg(actual.left(3000), expected.left(3000)));
    return 0;
}
