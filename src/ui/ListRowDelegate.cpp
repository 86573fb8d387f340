/*
 * Paints rows of four kinds, chosen by model roles. A Header is bare text; Value, Link and TwoLine
 * rows sit on an inset card, with a hairline between rows that follow one another below a header.
 * A row marked deletable reserves a trailing delete control, and editorEvent turns a left-button
 * release inside it into deleteRequested unless the row is busy. Row heights depend on the kind
 * alone, and every text is cut by PlainText::name and elided to its rectangle.
 */
#include "ui/ListRowDelegate.h"

#include "ui/Icons.h"
#include "ui/PlainText.h"
#include "ui/Style.h"

#include <QMouseEvent>
#include <QPainter>

namespace quelm {

namespace {

// Heights per kind as sizeHint returns them; Value and Link rows share kRowHeight.
constexpr int kHeaderHeight = 34;
constexpr int kRowHeight = 36;
constexpr int kTwoLineHeight = 48;
constexpr int kPadding = 12;
constexpr int kDeleteWidth = 76;
constexpr int kCaptionGap = 4; // between the two texts of a caption line

ListRowDelegate::Kind kindOf(const QModelIndex& index) {
    return ListRowDelegate::Kind(index.data(ListRowDelegate::KindRole).toInt());
}

// The card the row sits on: the list's inset with the view's base colour.
QRect cardRect(const QRect& row) {
    return row.adjusted(ListRowDelegate::kInset, 0, -ListRowDelegate::kInset, 0);
}

void drawText(QPainter* p, const QRect& rect, const QFont& font, const QColor& color, const QString& text,
              Qt::Alignment alignment) {
    p->setFont(font);
    p->setPen(color);
    // Cut first, then elided to the rectangle's width, and always drawn on one line.
    const QString shown = QFontMetrics(font).elidedText(PlainText::name(text), Qt::ElideRight, rect.width());
    p->drawText(rect, int(alignment | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

} // namespace

ListRowDelegate::ListRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent) {}

QRect ListRowDelegate::deleteRect(const QRect& row) {
    const QRect card = cardRect(row);
    // For a card whose right edge is at x 389, the control spans x 307 to 382, 6 px inside the
    // card.
    return QRect(card.right() - kDeleteWidth - kPadding / 2, card.top(), kDeleteWidth, card.height());
}

QSize ListRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Falls back to 200 px when the view has not given the row a width yet.
    const int width = option.rect.width() > 0 ? option.rect.width() : 200;
    switch (kindOf(index)) {
    case Header:
        return QSize(width, kHeaderHeight);
    case TwoLine:
        return QSize(width, kTwoLineHeight);
    case Value:
    case Link:
        break;
    }
    return QSize(width, kRowHeight);
}

void ListRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const Kind kind = kindOf(index);
    const QString title = index.data(Qt::DisplayRole).toString();
    const QFont body = Style::font(13);
    const QFont caption = Style::font(11);

    // Headers get no card, hairline or delete control, so the painter is restored before the early
    // return.
    if (kind == Header) {
        const QRect text = option.rect.adjusted(kInset + kPadding, 10, -kInset - kPadding, -4);
        drawText(p, text, Style::font(12, QFont::DemiBold), Style::secondary(), title, Qt::AlignLeft);
        p->restore();
        return;
    }

    const QRect card = cardRect(option.rect);
    p->fillRect(card, option.palette.color(QPalette::Base));
    const bool interactive = kind == Link || (option.state & QStyle::State_Selected);
    // Only Link and TwoLine rows tint on hover. A selected row of any card kind gets the stronger
    // tint, unless the hover tint already applied.
    if ((option.state & QStyle::State_MouseOver) && (kind == Link || kind == TwoLine)) {
        p->fillRect(card, Style::primary(0.05));
    } else if (interactive && (option.state & QStyle::State_Selected)) {
        p->fillRect(card, Style::primary(0.08));
    }
    // A hairline between rows of one card; the row after a header starts the card afresh.
    const QModelIndex above = index.sibling(index.row() - 1, 0);
    // The list's first row, and each row right after a header, start without a line. The line runs
    // from the padding inset to the card's right edge, half a pixel high.
    if (above.isValid() && kindOf(above) != Header) {
        p->fillRect(QRectF(card.left() + kPadding, card.top(), card.width() - kPadding, 0.5),
                    Style::primary(0.1));
    }

    const bool busy = index.data(BusyRole).toBool();
    if (busy) {
        // The reduced opacity lasts until restore, so the busy row's texts and its delete label
        // are all faded.
        p->setOpacity(0.5);
    }
    QRect content = card.adjusted(kPadding, 0, -kPadding, 0);
    const bool deletable = index.data(DeletableRole).toBool();
    if (deletable) {
        const QRect control = deleteRect(option.rect);
        // The content stops 6 px before the control, so titles and values never run under it.
        content.setRight(control.left() - kPadding / 2);
        if (busy) {
            drawText(p, control, caption, Style::secondary(), tr("Deleting…"), Qt::AlignRight);
        } else {
            const QPixmap trash = Icons::pixmap(QStringLiteral("trash"), 14, Style::red());
            const QString label = tr("Delete");
            const int textWidth = QFontMetrics(caption).horizontalAdvance(label);
            // The symbol and label sit flush right in the control. With its right edge at 382 and
            // a 40 px label, the symbol starts at 324 and the text at 342.
            const int x = control.right() - textWidth - 4 - 14;
            p->drawPixmap(x, control.center().y() - 7, trash);
            drawText(p, QRect(x + 18, control.top(), textWidth + 2, control.height()), caption, Style::red(),
                     label, Qt::AlignLeft);
        }
    }

    switch (kind) {
    case Value: {
        // Cut before it is measured, as every text drawn here.
        const QString value = PlainText::name(index.data(ValueRole).toString());
        const bool secondary = index.data(SecondaryValueRole).toBool();
        const QFont valueFont = secondary ? caption : body;
        // The value keeps its width; the title gives way.
        const int valueWidth =
            qMin(QFontMetrics(valueFont).horizontalAdvance(value) + 2, content.width() / 2);
        drawText(p, QRect(content.right() - valueWidth, content.top(), valueWidth, content.height()),
                 valueFont, secondary ? Style::secondary() : Style::primary(0.85), value, Qt::AlignRight);
        drawText(p, content.adjusted(0, 0, -valueWidth - kPadding, 0), body, Style::primary(), title,
                 Qt::AlignLeft);
        break;
    }
    case Link: {
        const QString symbol = index.data(SymbolRole).toString();
        p->drawPixmap(content.left(), content.center().y() - 9,
                      Icons::pixmap(symbol, 18, Style::accentColor()));
        p->drawPixmap(content.right() - 12, content.center().y() - 6,
                      Icons::pixmap(QStringLiteral("chevron.right"), 12, Style::secondary()));
        drawText(p, content.adjusted(28, 0, -20, 0), body, Style::primary(), title, Qt::AlignLeft);
        break;
    }
    case TwoLine: {
        // The first line sits 6 px below the card top and is 18 px tall. The second starts at top
        // + 25, because bottom() is top + 23.
        const QRect first(content.left(), content.top() + 6, content.width(), 18);
        const QRect second(content.left(), first.bottom() + 2, content.width(), 16);
        drawText(p, first, body, Style::primary(), title, Qt::AlignLeft);
        const QFontMetrics captionMetrics(caption);
        const QString detail = PlainText::name(index.data(CaptionDetailRole).toString());
        const int detailWidth = detail.isEmpty() ? 0 : captionMetrics.horizontalAdvance(detail) + 2;
        const QString lead = PlainText::name(index.data(CaptionRole).toString());
        // The detail's width and a 4 px gap are reserved first; the lead gets what is left, never
        // below zero.
        const int leadRoom = qMax(0, second.width() - detailWidth - (detail.isEmpty() ? 0 : kCaptionGap));
        const int leadWidth = qMin(leadRoom, captionMetrics.horizontalAdvance(lead) + 2);
        drawText(p, QRect(second.left(), second.top(), leadWidth, second.height()), caption,
                 Style::secondary(), lead, Qt::AlignLeft);
        if (!detail.isEmpty()) {
            // Measured from the end of the text as drawn, not from its rectangle, which keeps
            // slack against rounding: the gap must read as one space.
            const QString shownLead = captionMetrics.elidedText(lead, Qt::ElideRight, leadWidth);
            // With a lead elided to 90 px inside a 100 px rectangle, the detail starts at left +
            // 94 rather than left + 104.
            const int leadEnd = qMin(leadWidth, captionMetrics.horizontalAdvance(shownLead));
            const int x = second.left() + leadEnd + (lead.isEmpty() ? 0 : kCaptionGap);
            drawText(p, QRect(x, second.top(), qMin(detailWidth, second.right() - x), second.height()),
                     caption, Style::secondary(), detail, Qt::AlignLeft);
        }
        break;
    }
    case Header:
        break;
    }
    p->restore();
}

bool ListRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease && index.data(DeletableRole).toBool()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            deleteRect(option.rect).contains(mouse->position().toPoint())) {
            // A busy row still swallows the click, so no second request is sent while one is
            // running.
            if (!index.data(BusyRole).toBool()) {
                emit deleteRequested(index);
            }
            // Returning true keeps the base class from also acting on a release inside the
            // control.
            return true;
        }
    }
    // Releases elsewhere, other buttons and other events go to the base class unchanged.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace quelm
