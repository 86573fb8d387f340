#include "markdown/ToolCodeBlock.h"

#include "markdown/CodeTokenHighlighter.h"
#include "markdown/MarkdownBlockBuilder.h"
#include "markdown/MarkdownTextView.h"
#include "ui/CopyFlashButton.h"
#include "ui/Motion.h"
#include "ui/Style.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QVariantAnimation>

#include <cmath>

namespace quelm {

namespace {

constexpr int kInset = 8;
constexpr int kCaptionSpacing = 3;
constexpr qreal kHiddenOpacity = 0.001;

QString displayText(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QFont toolCaptionFont() {
    QFont font = Style::font(9, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

} // namespace

// The box: tinted, rounded, with the code text inset in it.
class CodeArea : public MarkdownTextView {
public:
    explicit CodeArea(ToolCodeBlock* owner)
        : MarkdownTextView(owner)
        , m_owner(owner) {
        setObjectName(QStringLiteral("codeBox"));
        setWrapping(false);
        setContentsMargins(kInset, kInset, kInset, kInset);
        // Its text hangs from the top: a block growing by a line draws the new line, not all of
        // itself (the text's own change draws from its line down, the old bottom edge with it;
        // a new width is drawn whole).
        setAttribute(Qt::WA_StaticContents);
    }

protected:
    void prepareDocument() const override { m_owner->syncDocument(); }

    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 6, 6);
            p.fillPath(path, m_owner->isError() ? Style::red(0.08) : Style::primary(0.04));
        }
        MarkdownTextView::paintEvent(event);
    }

private:
    ToolCodeBlock* m_owner;
};

ToolCodeBlock::ToolCodeBlock(QWidget* parent)
    : ToolCodeBlock(std::nullopt, QString(), false, std::nullopt, parent) {}

ToolCodeBlock::ToolCodeBlock(const std::optional<QString>& title, const QString& text, bool isError,
                             const std::optional<QString>& language, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_isError(isError)
    , m_language(language) {
    setObjectName(QStringLiteral("toolCodeBlock"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Of itself it draws the caption at its top: growing, only the new part is drawn.
    setAttribute(Qt::WA_StaticContents);

    m_code = new CodeArea(this);

    m_code->setAttribute(Qt::WA_Hover);
    m_code->installEventFilter(this);

    m_text = text;
    textChanged();
    restyle();
}

ToolCodeBlock::~ToolCodeBlock() = default;

MarkdownTextView* ToolCodeBlock::textView() const {
    return m_code;
}

QString ToolCodeBlock::captionText() const {
    return m_title ? m_title->toUpper() : QString();
}

QList<SyntaxHighlighter::Token> ToolCodeBlock::tokens() const {
    if (m_tokensStale) {
        m_tokensStale = false;
        m_tokens = m_isError ? QList<SyntaxHighlighter::Token>()
                             : SyntaxHighlighter::tokens(displayText(m_text), m_language);
        // Applied to the document the next time it is synced.
        m_documentStale = true;
    }
    return m_tokens;
}

CopyFlashButton* ToolCodeBlock::copyButton() const {
    if (!m_copy) {
        // Made when first needed (the pointer comes over the box): a long answer has many
        // code blocks, and most are never hovered.
        m_copy = new CopyFlashButton(m_code);
        m_copy->setObjectName(QStringLiteral("copyCodeButton"));
        m_copy->setTextProvider([this] { return m_text; });
        // Faded by painting: an opacity effect would render the button off screen on every
        // repaint.
        m_copy->setContentOpacity(m_hovering ? 1.0 : kHiddenOpacity);
        m_copy->move(m_code->width() - m_copy->width() - 6, 6);
        m_copy->show();
    }
    return m_copy;
}

qreal ToolCodeBlock::copyButtonOpacity() const {
    return m_copy ? m_copy->contentOpacity() : kHiddenOpacity;
}

void ToolCodeBlock::setTitle(const std::optional<QString>& title) {
    if (m_title == title) {
        return;
    }
    m_title = title;
    placeChildren();
    updateGeometry();
    update();
}

void ToolCodeBlock::setText(const QString& text) {
    if (m_text == text) {
        return;
    }
    m_text = text;
    textChanged();
}

void ToolCodeBlock::textChanged() {
    const int lines = int(displayText(m_text).count(QLatin1Char('\n'))) + 1;
    m_documentStale = true;
    m_tokensStale = true;
    if (m_highlighter && m_code->isVisible()) {
        // Shown already (a block streaming in): the document follows now, so that only the
        // lines from the first change on are drawn again, not the whole block at every delta.
        m_code->contentChanged(int(syncDocument()));
    } else {
        // The document follows when drawn, so the layout cannot say yet what changed.
        m_code->contentChanged();
        m_code->update();
    }
    if (lines != m_lines) {
        m_lines = lines;
        placeChildren();
        updateGeometry();
    }
}

qsizetype ToolCodeBlock::syncDocument() const {
    const bool recolour = m_tokensStale;
    const QList<SyntaxHighlighter::Token> colours = tokens();
    if (!m_documentStale && !recolour) {
        return m_shown.size();
    }
    m_documentStale = false;
    if (!m_highlighter) {
        // Made when first needed: most code of a long answer is never on screen.
        std::unique_ptr<QTextDocument> made = MarkdownBlockBuilder::newDocument();
        made->setDefaultFont(Style::monoFont(11));
        QTextOption option = made->defaultTextOption();
        option.setWrapMode(QTextOption::NoWrap);
        made->setDefaultTextOption(option);
        m_highlighter = new CodeTokenHighlighter(made.get());
        m_code->setDocument(std::move(made));
    }
    QTextDocument* doc = m_code->document();
    const QString shown = displayText(m_text);
    qsizetype from = shown.size();
    if (shown != m_shown) {
        // A streamed block only grows: append instead of replacing, so the selection survives
        // and only the new lines are laid out.
        if (!m_shown.isEmpty() && shown.startsWith(m_shown)) {
            QTextCursor cursor(doc);
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(shown.mid(m_shown.size()));
            from = m_shown.size();
        } else {
            doc->setPlainText(shown);
            from = 0;
        }
        m_shown = shown;
    }
    if (m_highlighter->tokens() != colours) {
        from = std::min(from, m_highlighter->setTokens(colours));
    }
    return from;
}

void ToolCodeBlock::setError(bool isError) {
    if (m_isError == isError) {
        return;
    }
    m_isError = isError;
    restyle();
}

void ToolCodeBlock::setLanguage(const std::optional<QString>& language) {
    if (m_language == language) {
        return;
    }
    m_language = language;
    m_tokensStale = true;
    m_code->update();
}

void ToolCodeBlock::restyle() {
    QPalette pal = m_code->palette();
    pal.setColor(QPalette::Text, m_isError ? Style::red() : Style::primary(0.88));
    m_code->setPalette(pal);
    m_tokensStale = true;
    m_code->update();
}

int ToolCodeBlock::captionHeight() const {
    return m_title ? int(std::ceil(QFontMetricsF(toolCaptionFont()).height())) + kCaptionSpacing : 0;
}

int ToolCodeBlock::boxHeight() const {
    // The height of a line as the document lays it out (font metrics alone round differently),
    // so the box is known without laying the code out and every line fits.
    static const qreal line = [] {
        std::unique_ptr<QTextDocument> probe = MarkdownBlockBuilder::newDocument();
        probe->setDefaultFont(Style::monoFont(11));
        probe->setPlainText(QStringLiteral("x\nx"));
        probe->setTextWidth(-1);
        return probe->size().height() / 2;
    }();
    return int(std::ceil(m_lines * line)) + 2 + 2 * kInset;
}

int ToolCodeBlock::heightForWidth(int) const {
    return captionHeight() + boxHeight();
}

QSize ToolCodeBlock::sizeHint() const {
    return {200, heightForWidth(200)};
}

QSize ToolCodeBlock::minimumSizeHint() const {
    return {60, heightForWidth(60)};
}

void ToolCodeBlock::placeChildren() {
    m_code->setGeometry(0, captionHeight(), width(), boxHeight());
    if (m_copy) {
        m_copy->move(m_code->width() - m_copy->width() - 6, 6);
    }
}

void ToolCodeBlock::paintEvent(QPaintEvent*) {
    if (!m_title) {
        return;
    }
    QPainter p(this);
    p.setFont(toolCaptionFont());
    p.setPen(Style::secondary());
    const QFontMetricsF fm(p.font());
    p.drawText(QPointF(0, fm.ascent()), captionText());
}

void ToolCodeBlock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

void ToolCodeBlock::setHovering(bool hovering) {
    if (m_hovering == hovering) {
        return;
    }
    m_hovering = hovering;
    CopyFlashButton* copy = copyButton();
    const qreal target = hovering ? 1.0 : kHiddenOpacity;
    if (m_fade) {
        m_fade->stop();
    }
    const int duration = Motion::duration(Motion::kHoverFade);
    if (duration <= 0) {
        copy->setContentOpacity(target);
        return;
    }
    if (!m_fade) {
        m_fade = new QVariantAnimation(this);
        m_fade->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_fade, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { m_copy->setContentOpacity(v.toReal()); });
    }
    m_fade->setDuration(duration);
    m_fade->setStartValue(copy->contentOpacity());
    m_fade->setEndValue(target);
    m_fade->start();
}

bool ToolCodeBlock::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_code) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
            setHovering(true);
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
            setHovering(false);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quelm
