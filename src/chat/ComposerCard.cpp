#include "chat/ComposerCard.h"

#include "ui/Style.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quelm {

ComposerCard::ComposerCard(QWidget* content, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("composerCard"));
    auto* layout = new QVBoxLayout(this);
    // The card is padded 14 px in the column; the shadow draws into that padding.
    layout->setContentsMargins(kShadowRoom + 14, kTopRoom + 10, kShadowRoom + 14, kShadowRoom + 10);
    layout->addWidget(content);
}

QRect ComposerCard::cardRect() const {
    return rect().adjusted(kShadowRoom, kTopRoom, -kShadowRoom, -kShadowRoom);
}

void ComposerCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(cardRect()).adjusted(0.25, 0.25, -0.25, -0.25);
    // A soft shadow (black 10 %, about 18 px of blur, 4 px down) from stacked translucent shapes.
    p.setPen(Qt::NoPen);
    constexpr int kSteps = 9;
    for (int i = kSteps; i >= 1; --i) {
        const qreal grow = i * 1.6;
        QPainterPath shadow;
        shadow.addRoundedRect(card.translated(0, 4).adjusted(-grow, -grow, grow, grow), kRadius + grow,
                              kRadius + grow);
        p.fillPath(shadow, QColor(0, 0, 0, static_cast<int>(255 * 0.1 / kSteps * 1.2)));
    }
    QPainterPath path;
    path.addRoundedRect(card, kRadius, kRadius);
    QColor material = palette().color(QPalette::Base);
    material.setAlphaF(0.94);
    p.fillPath(path, material);
    p.setPen(QPen(Style::primary(0.08), 0.5));
    p.drawPath(path);
}

} // namespace quelm
