/*
 * Draws one clickable footer row for a sidebar section: a symbol in a fixed icon frame, then the
 * section's title, with a rounded tinted plate behind it while selected and a focus ring while it
 * has keyboard focus. The constructor names the widget after the section's raw value and takes its
 * title from SectionDetail. setSelected repaints only when the flag really changes. sizeHint and
 * paintEvent use the same padding, frame and spacing constants, so the painted layout fits the
 * size the row asks for.
 */
#include "shell/sidebar/SidebarSectionRow.h"

#include "shell/mainwindow/SectionDetail.h"
#include "ui/Icons.h"
#include "ui/FocusRing.h"
#include "ui/Style.h"

#include <QPainter>
#include <QPainterPath>

namespace quelm {

namespace {
constexpr int kRowPadH = 10;
constexpr int kRowPadV = 7;
constexpr int kIconFrame = 18;
constexpr int kRowIcon = 13;
constexpr int kRowSpacing = 10;
} // namespace

SidebarSectionRow::SidebarSectionRow(AppState::Section section, QWidget* parent)
    : QAbstractButton(parent)
    , m_section(section) {
    setObjectName(QStringLiteral("sectionRow_") + AppState::rawValue(section));
    setText(title(section));
    setAccessibleName(title(section));
    setFont(Style::font(13));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reached with Tab; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
}

QString SidebarSectionRow::title(AppState::Section section) {
    return SectionDetail::title(section);
}

QString SidebarSectionRow::symbol(AppState::Section section) {
    switch (section) {
    case AppState::Section::Chat:
        return QStringLiteral("bubble.left.and.bubble.right");
    case AppState::Section::QuelmSettings:
        return QStringLiteral("slider.horizontal.3");
    case AppState::Section::Integrations:
        return QStringLiteral("puzzlepiece.extension");
    case AppState::Section::Marketplace:
        return QStringLiteral("bag");
    case AppState::Section::Profile:
        return QStringLiteral("person.crop.circle");
    case AppState::Section::Workspace:
        return QStringLiteral("building.2");
    case AppState::Section::Admin:
        break;
    }
    // Admin breaks out of the switch to reach this symbol, as does any section value the switch
    // has no case for.
    return QStringLiteral("gauge.with.dots.needle.bottom.50percent");
}

void SidebarSectionRow::setSelected(bool selected) {
    if (selected != m_selected) {
        m_selected = selected;
        update();
    }
}

QSize SidebarSectionRow::sizeHint() const {
    // Width is 10 + 18 + 10 + 10 = 48 pixels plus the title's advance; height is 14 plus whichever
    // is taller of the 18-pixel frame and the font's line height.
    return {kRowPadH * 2 + kIconFrame + kRowSpacing + fontMetrics().horizontalAdvance(text()),
            kRowPadV * 2 + qMax(kIconFrame, fontMetrics().height())};
}

void SidebarSectionRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(plate, Style::primary(0.08));
    }
    if (hasFocus()) {
        FocusRing::paint(p, QRectF(rect()), 8);
    }
    // The 13-pixel icon is centred in the 18-pixel frame: x = 10 + (18 − 13) / 2 = 12 with integer
    // division, and y centres it on the row's height.
    const QRect iconRect(kRowPadH + (kIconFrame - kRowIcon) / 2, (height() - kRowIcon) / 2, kRowIcon,
                         kRowIcon);
    p.drawPixmap(iconRect, Icons::pixmap(symbol(m_section), kRowIcon, Style::secondary()));
    p.setPen(Style::primary(m_selected ? 1.0 : 0.82));
    p.setFont(font());
    // Text starts at 10 + 18 + 10 = 38 and keeps the right padding free; a title too long for that
    // width is elided at its end.
    const QRect textRect(kRowPadH + kIconFrame + kRowSpacing, 0,
                         width() - 2 * kRowPadH - kIconFrame - kRowSpacing, height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

} // namespace quelm
