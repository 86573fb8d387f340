/*
 * Shows a fenced code block as an upper-cased language caption, painted on this widget, above a
 * ToolCodeBlock child. setCode stores the caption, passes the trimmed language and the code to the
 * child, then calls placeBlock. placeBlock puts the child below the top padding and caption, at
 * the height the child wants for the current width. When the child asks for layout because its
 * text grew, event places it again and calls updateGeometry. The parent layout then asks
 * heightForWidth again, which adds padding, caption, child height and padding.
 */
#include "markdown/MarkdownCodeBlock.h"

#include "markdown/ChatMarkdownTheme.h"
#include "markdown/ToolCodeBlock.h"
#include "ui/Style.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quelm {

namespace {

QFont captionFont() {
    const ChatMarkdownTheme& theme = chatMarkdownTheme();
    QFont font = Style::font(theme.codeCaptionPx, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, theme.codeCaptionTracking);
    return font;
}

} // namespace

MarkdownCodeBlock::MarkdownCodeBlock(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("markdownCodeBlock"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Of itself it draws the caption at its top: growing (code streaming in), only the new
    // part is drawn.
    setAttribute(Qt::WA_StaticContents);
    m_block = new ToolCodeBlock(this);
}

void MarkdownCodeBlock::setCode(const QString& code, const QString& language) {
    const QString trimmed = language.trimmed();
    // An empty language gives an empty caption, which makes captionHeight 0 and skips painting.
    const QString caption = trimmed.toUpper();
    const bool captionChanged = caption != m_caption;
    m_caption = caption;
    m_block->setLanguage(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
    m_block->setText(code);
    // A repaint is requested only when the caption text changes; code changes are drawn by the
    // child itself.
    if (captionChanged) {
        update();
    }
    placeBlock();
}

QString MarkdownCodeBlock::captionText() const {
    return m_caption;
}

int MarkdownCodeBlock::captionHeight() const {
    if (m_caption.isEmpty()) {
        return 0;
    }
    // -1 means not measured yet. A line height of 14.2 px rounds up to 15, and codeSpacing is
    // added below it.
    if (m_captionLineHeight < 0) {
        m_captionLineHeight = int(std::ceil(QFontMetricsF(captionFont()).height()));
    }
    return m_captionLineHeight + chatMarkdownTheme().codeSpacing;
}

int MarkdownCodeBlock::heightForWidth(int width) const {
    const int padding = chatMarkdownTheme().codePadding;
    // The padding applies only vertically, since the child spans the full width. For example,
    // padding 8, caption 20 and block 100 give 136.
    return padding + captionHeight() + m_block->heightForWidth(width) + padding;
}

QSize MarkdownCodeBlock::sizeHint() const {
    return {200, heightForWidth(200)};
}

QSize MarkdownCodeBlock::minimumSizeHint() const {
    return {60, heightForWidth(60)};
}

void MarkdownCodeBlock::placeBlock() {
    // The child starts at x 0 and gets the full width. The bottom padding appears only in
    // heightForWidth, as space left below the child.
    const QRect geometry(0, chatMarkdownTheme().codePadding + captionHeight(), width(),
                         m_block->heightForWidth(width()));
    // The geometry is set only when it differs, because placeBlock runs on every setCode, resize
    // and layout request.
    if (m_block->geometry() != geometry) {
        m_block->setGeometry(geometry);
    }
}

bool MarkdownCodeBlock::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        // The block grew or shrank (streamed lines): so do we.
        placeBlock();
        // Tells the enclosing layout that this widget's height changed, so it queries
        // heightForWidth again.
        updateGeometry();
    }
    return QWidget::event(event);
}

void MarkdownCodeBlock::paintEvent(QPaintEvent*) {
    if (m_caption.isEmpty()) {
        return;
    }
    const ChatMarkdownTheme& theme = chatMarkdownTheme();
    QPainter p(this);
    p.setFont(captionFont());
    p.setPen(theme.codeCaption);
    // The baseline sits at padding plus ascent, so the caption's top lines up with codePadding,
    // and the child starts one captionHeight below that.
    p.drawText(QPointF(0, theme.codePadding + QFontMetricsF(p.font()).ascent()), m_caption);
}

void MarkdownCodeBlock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBlock();
}

} // namespace quelm
