#include "markdown/MarkdownCodeBlock.h"

#include "markdown/ChatMarkdownTheme.h"
#include "markdown/ToolCodeBlock.h"
#include "ui/Style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quelm {

MarkdownCodeBlock::MarkdownCodeBlock(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("markdownCodeBlock"));
    const ChatMarkdownTheme& theme = chatMarkdownTheme();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, theme.codePadding, 0, theme.codePadding);
    layout->setSpacing(theme.codeSpacing);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("codeCaption"));
    m_caption->setTextFormat(Qt::PlainText);
    QFont font = Style::font(theme.codeCaptionPx, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, theme.codeCaptionTracking);
    m_caption->setFont(font);
    Style::setTextColor(m_caption, theme.codeCaption);
    m_caption->hide();
    layout->addWidget(m_caption);
    m_block = new ToolCodeBlock(this);
    layout->addWidget(m_block);
}

void MarkdownCodeBlock::setCode(const QString& code, const QString& language) {
    const QString trimmed = language.trimmed();
    m_caption->setText(trimmed.toUpper());
    m_caption->setVisible(!trimmed.isEmpty());
    m_block->setLanguage(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
    m_block->setText(code);
}

QString MarkdownCodeBlock::captionText() const {
    return m_caption->isVisibleTo(this) ? m_caption->text() : QString();
}

bool MarkdownCodeBlock::hasCaption() const {
    return m_caption->isVisibleTo(this);
}

} // namespace quelm
