#pragma once

#include "ui/Style.h"

#include <QLabel>

namespace quelm {

// The large title at the top of a screen.
inline QLabel* makeNavigationTitle(const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("navigationTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(Style::font(20, QFont::Bold));
    title->setContentsMargins(20, 14, 20, 4);
    return title;
}

} // namespace quelm
