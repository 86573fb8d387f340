/*
 * Paints each marketplace bundle as a card of fixed layout: the name with an installed badge, the
 * tagline, up to three lines of description, a meta line, and an action button. The button's place
 * is computed by a single static function, buttonRect. paint uses it for drawing, editorEvent uses
 * it for mouse hits, and the catalogue view's keyboard button uses it for placement. sizeHint
 * gives every card the same height, sized for the full layout. While a bundle is busy, the button
 * is replaced by an arc drawn at the angle the view advances.
 */
#include "agentsettings/marketplace/MarketplaceItemDelegate.h"

#include "agentsettings/ScreenText.h"
#include "agentsettings/marketplace/MarketplaceModel.h"
#include "ui/Icons.h"
#include "ui/StatusBadge.h"
#include "ui/Style.h"
#include "ui/TextLines.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

namespace quelm {

namespace {

// The card is inset by the full margin at its sides but by half of it above and below, so
// neighbouring cards are one margin apart.
constexpr int kMargin = 8; // around the card
constexpr int kPad = 14;   // inside the card
constexpr int kGap = 6;    // between the card's parts
constexpr int kButtonH = 24;
constexpr int kWhatLines = 3;

// Uses line spacing rather than glyph height, so stacked lines keep their leading.
int textHeight(const QFont& font, int lines = 1) {
    return QFontMetrics(font).lineSpacing() * lines;
}

} // namespace

QString MarketplaceItemDelegate::buttonText(bool installed) {
    return installed ? tr("Uninstall") : tr("Install");
}

// The version gets a leading "v" (for example, "1.2" becomes "v1.2"); the agent and skill counts
// are shown as bare numbers.
QStringList MarketplaceItemDelegate::metaTexts(const QModelIndex& index) {
    return {tr("v%1").arg(index.data(MarketplaceModel::VersionRole).toString()),
            QString::number(index.data(MarketplaceModel::AgentCountRole).toLongLong()),
            QString::number(index.data(MarketplaceModel::SkillCountRole).toLongLong())};
}

QRect MarketplaceItemDelegate::buttonRect(const QRect& row, bool installed) {
    // For a row at x 0 that is 400 wide, the card spans 8 to 391. A button 80 wide then starts at
    // 391 - 14 - 80 + 1 = 298 and ends at 377, which is 14 inside the card. The +1 is needed
    // because QRect::right is left + width - 1.
    const QRect card = row.adjusted(kMargin, kMargin / 2, -kMargin, -kMargin / 2);
    const int w = QFontMetrics(screentext::callout()).horizontalAdvance(buttonText(installed)) + 24;
    return QRect(card.right() - kPad - w + 1, card.bottom() - kPad - kButtonH + 1, w, kButtonH);
}

// Falls back to 400 wide when the option carries no item view.
QSize MarketplaceItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    int width = 400;
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
        width = view->viewport()->width();
    }
    // Every card keeps room for three lines of description, so rows do not jump as they load.
    const int h = kPad + textHeight(screentext::headline()) + kGap + textHeight(screentext::subheadline()) +
                  kGap + textHeight(screentext::callout(), kWhatLines) + kGap +
                  textHeight(screentext::caption()) + kGap + kButtonH + kPad;
    // The extra margin covers the half margin above and the half margin below the card.
    return QSize(width, h + kMargin);
}

void MarketplaceItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // Saved and restored so the pen, brush, font and hints set here do not leak to other items.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(kMargin, kMargin / 2, -kMargin, -kMargin / 2);
    painter->setPen(QPen(Style::primary(0.08), 1));
    painter->setBrush(option.palette.color(QPalette::Base));
    // The half-pixel inset puts the 1-pixel border on whole pixels, so it stays sharp.
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    const bool installed = index.data(MarketplaceModel::InstalledRole).toBool();
    const bool busy = index.data(MarketplaceModel::BusyRole).toBool();
    const int left = card.left() + kPad;
    const int width = card.width() - 2 * kPad;
    int y = card.top() + kPad;

    // Name and badge.
    int nameWidth = width;
    const int lineH = textHeight(screentext::headline());
    // The badge sits at the card's top right, centred on the name line, and takes its width plus 8
    // from the name.
    if (installed) {
        const QSize badge = StatusBadge::size(true);
        StatusBadge::paint(
            painter, QPoint(card.right() - kPad - badge.width(), y + (lineH - badge.height()) / 2), true);
        nameWidth -= badge.width() + 8;
    }
    painter->setFont(screentext::headline());
    painter->setPen(Style::primary());
    painter->drawText(
        QRect(left, y, nameWidth, lineH), Qt::AlignLeft | Qt::AlignVCenter,
        elidedLine(index.data(Qt::DisplayRole).toString(), QFontMetrics(screentext::headline()), nameWidth));
    y += lineH + kGap;

    painter->setPen(Style::secondary());
    painter->setFont(screentext::subheadline());
    painter->drawText(QRect(left, y, width, textHeight(screentext::subheadline())),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      elidedLine(index.data(MarketplaceModel::TaglineRole).toString(),
                                 QFontMetrics(screentext::subheadline()), width));
    y += textHeight(screentext::subheadline()) + kGap;

    painter->setFont(screentext::callout());
    const int calloutH = textHeight(screentext::callout());
    // wrappedLines is passed a limit of three lines.
    for (const QString& line : wrappedLines(index.data(MarketplaceModel::WhatItDoesRole).toString(),
                                            screentext::callout(), width, kWhatLines)) {
        painter->drawText(QRect(left, y, width, calloutH), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += calloutH;
    }
    // y is reset to a fixed position, so the meta line sits at the same height whether the
    // description filled one line or three.
    y = card.top() + kPad + lineH + kGap + textHeight(screentext::subheadline()) + kGap +
        textHeight(screentext::callout(), kWhatLines) + kGap;

    // Version, agents, skills.
    painter->setFont(screentext::caption());
    const int captionH = textHeight(screentext::caption());
    const QFontMetrics captionMetrics(screentext::caption());
    const QStringList meta = metaTexts(index);
    const QString symbols[] = {QStringLiteral("tag"), QStringLiteral("person.fill.viewfinder"),
                               QStringLiteral("books.vertical")};
    int x = left;
    // Each of the three entries is an icon one caption line square, 3 px of space, its text, and
    // then 8 px before the next entry.
    for (int i = 0; i < 3; ++i) {
        painter->drawPixmap(QRect(x, y, captionH, captionH),
                            Icons::pixmap(symbols[i], captionH, Style::secondary()));
        x += captionH + 3;
        // One extra pixel keeps the text from being clipped by its own measured width.
        const int w = captionMetrics.horizontalAdvance(meta.at(i)) + 1;
        painter->drawText(QRect(x, y, w, captionH), Qt::AlignLeft | Qt::AlignVCenter, meta.at(i));
        x += w + 8;
    }

    // The action, or the spinner while it runs.
    const QRect button = buttonRect(option.rect, installed);
    if (busy) {
        const int s = 16;
        const QRectF arc(button.right() - s, button.center().y() - s / 2.0, s, s);
        painter->setPen(QPen(Style::secondary(), 2, Qt::SolidLine, Qt::RoundCap));
        painter->setBrush(Qt::NoBrush);
        // Qt measures arc angles in sixteenths of a degree, counter-clockwise. A start of -m_angle
        // therefore turns the 270-degree arc clockwise as the angle grows.
        painter->drawArc(arc, -m_angle * 16, 270 * 16);
    } else {
        // An installed bundle gets a red outline with no fill; an uninstalled one gets an
        // accent-filled button with white text.
        painter->setPen(installed ? QPen(Style::red(0.6), 1) : Qt::NoPen);
        painter->setBrush(installed ? QColor(Qt::transparent) : Style::accentColor());
        painter->drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter->setFont(screentext::callout());
        painter->setPen(installed ? Style::red() : QColor(Qt::white));
        painter->drawText(button, Qt::AlignCenter, buttonText(installed));
    }
    if (option.state & QStyle::State_HasFocus) {
        // The bundle the keyboard acts on.
        painter->setOpacity(1.0);
        painter->setPen(QPen(Style::accentColor(), 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 8, 8);
    }
    painter->restore();
}

bool MarketplaceItemDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                          const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Every other event goes to the view's default handling.
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const bool installed = index.data(MarketplaceModel::InstalledRole).toBool();
    // A press outside the button returns false, so the view still handles clicks on the rest of
    // the card.
    if (mouse->button() != Qt::LeftButton ||
        !buttonRect(option.rect, installed).contains(mouse->position().toPoint())) {
        return false;
    }
    // A busy bundle shows no button: its request must end before it takes another.
    if (event->type() == QEvent::MouseButtonPress || index.data(MarketplaceModel::BusyRole).toBool()) {
        return true;
    }
    const QString id = index.data(MarketplaceModel::IdRole).toString();
    if (installed) {
        emit uninstallRequested(id);
    } else {
        emit installRequested(id);
    }
    return true;
}

} // namespace quelm
