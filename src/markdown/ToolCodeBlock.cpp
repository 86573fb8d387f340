#include "markdown/ToolCodeBlock.h"

#include "markdown/CodeTokenHighlighter.h"
#include "ui/CopyFlashButton.h"
#include "ui/Motion.h"
#include "ui/Style.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace quelm {

namespace {

constexpr int kInset = 8;
constexpr qreal kHiddenOpacity = 0.001;

// The tinted rounded box behind the code.
class CodeBox : public QWidget {
public:
    using QWidget::QWidget;
    bool error = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(path, error ? Style::red(0.08) : Style::primary(0.04));
    }
};

// Code text that scrolls sideways only; vertical wheel turns go to the list around it.
class CodeArea : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void wheelEvent(QWheelEvent* event) override {
        const QPoint d = event->angleDelta();
        if (std::abs(d.y()) > std::abs(d.x())) {
            event->ignore();
            return;
        }
        QPlainTextEdit::wheelEvent(event);
    }
};

QString displayText(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

} // namespace

ToolCodeBlock::ToolCodeBlock(QWidget* parent)
    : ToolCodeBlock(std::nullopt, QString(), false, std::nullopt, parent) {}

ToolCodeBlock::ToolCodeBlock(const std::optional<QString>& title, const QString& text, bool isError,
                             const std::optional<QString>& language, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_isError(isError)
    , m_language(language) {
    setObjectName(QStringLiteral("toolCodeBlock"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("codeBlockTitle"));
    m_caption->setTextFormat(Qt::PlainText);
    QFont captionFont = Style::font(9, QFont::DemiBold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    m_caption->setFont(captionFont);
    Style::setTextColor(m_caption, Style::secondary());
    layout->addWidget(m_caption);

    auto* box = new CodeBox(this);
    m_box = box;
    m_box->setObjectName(QStringLiteral("codeBox"));
    auto* boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(kInset, kInset, kInset, kInset);
    m_code = new CodeArea(m_box);
    m_code->setObjectName(QStringLiteral("codeText"));
    m_code->setReadOnly(true);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_code->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_code->setFrameShape(QFrame::NoFrame);
    m_code->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_code->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_code->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_code->viewport()->setAutoFillBackground(false);
    m_code->setAutoFillBackground(false);
    m_code->setStyleSheet(QString());
    QPalette pal = m_code->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    m_code->setPalette(pal);
    m_code->document()->setDocumentMargin(0);
    m_code->setFont(Style::monoFont(11));
    m_code->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    boxLayout->addWidget(m_code);
    layout->addWidget(m_box);

    m_highlighter = new CodeTokenHighlighter(m_code->document());

    m_copy = new CopyFlashButton(m_box);
    m_copy->setObjectName(QStringLiteral("copyCodeButton"));
    m_copy->setTextProvider([this] { return m_text; });
    m_copyOpacity = new QGraphicsOpacityEffect(m_copy);
    m_copyOpacity->setOpacity(kHiddenOpacity);
    m_copy->setGraphicsEffect(m_copyOpacity);
    m_copy->raise();
    m_fade = new QVariantAnimation(this);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_copyOpacity->setOpacity(v.toReal()); });

    m_box->setAttribute(Qt::WA_Hover);
    m_box->installEventFilter(this);

    m_text = text;
    m_code->setPlainText(displayText(text));
    restyle();
}

QString ToolCodeBlock::captionText() const {
    return m_title ? m_title->toUpper() : QString();
}

QList<SyntaxHighlighter::Token> ToolCodeBlock::tokens() const {
    return m_highlighter->tokens();
}

qreal ToolCodeBlock::copyButtonOpacity() const {
    return m_copyOpacity->opacity();
}

void ToolCodeBlock::setTitle(const std::optional<QString>& title) {
    if (m_title == title) {
        return;
    }
    m_title = title;
    m_caption->setText(captionText());
    m_caption->setVisible(m_title.has_value());
}

void ToolCodeBlock::setText(const QString& text) {
    if (m_text == text) {
        return;
    }
    const QString shown = displayText(text);
    const QString before = m_code->toPlainText();
    // A streamed block only grows: append instead of replacing, so the selection survives
    // and the document does not lay everything out again.
    if (!before.isEmpty() && shown.startsWith(before)) {
        QTextCursor cursor(m_code->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(shown.mid(before.size()));
    } else {
        m_code->setPlainText(shown);
    }
    m_text = text;
    rehighlight();
    updateCodeHeight();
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
    rehighlight();
}

void ToolCodeBlock::restyle() {
    m_caption->setText(captionText());
    m_caption->setVisible(m_title.has_value());
    static_cast<CodeBox*>(m_box)->error = m_isError;
    QPalette pal = m_code->palette();
    const QColor textColor = m_isError ? Style::red() : Style::primary(0.88);
    pal.setColor(QPalette::Text, textColor);
    m_code->setPalette(pal);
    m_box->update();
    rehighlight();
    updateCodeHeight();
}

void ToolCodeBlock::rehighlight() {
    if (m_isError) {
        m_highlighter->setTokens({});
        return;
    }
    m_highlighter->setTokens(SyntaxHighlighter::tokens(m_code->toPlainText(), m_language));
}

void ToolCodeBlock::updateCodeHeight() {
    const QFontMetrics fm(m_code->font());
    const int lines = std::max(1, m_code->document()->blockCount());
    m_code->setFixedHeight(lines * fm.lineSpacing() + 2);
}

void ToolCodeBlock::placeCopyButton() {
    m_copy->move(m_box->width() - m_copy->width() - 6, 6);
}

void ToolCodeBlock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCopyButton();
}

void ToolCodeBlock::setHovering(bool hovering) {
    if (m_hovering == hovering) {
        return;
    }
    m_hovering = hovering;
    const qreal target = hovering ? 1.0 : kHiddenOpacity;
    m_fade->stop();
    const int duration = Motion::duration(Motion::kHoverFade);
    if (duration <= 0) {
        m_copyOpacity->setOpacity(target);
        return;
    }
    m_fade->setDuration(duration);
    m_fade->setStartValue(m_copyOpacity->opacity());
    m_fade->setEndValue(target);
    m_fade->start();
}

bool ToolCodeBlock::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_box) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
            setHovering(true);
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
            setHovering(false);
            break;
        case QEvent::Resize:
            placeCopyButton();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quelm
