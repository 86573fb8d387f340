#include "shell/LoadingView.h"

#include "ui/Spinner.h"
#include "ui/Style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quelm {

LoadingView::LoadingView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("loadingView"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(new Spinner(32, this), 0, Qt::AlignHCenter);
    auto* text = new QLabel(tr("Loading…"), this);
    text->setObjectName(QStringLiteral("loadingText"));
    text->setTextFormat(Qt::PlainText);
    text->setFont(Style::font(13));
    Style::setTextColor(text, Style::secondary());
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

} // namespace quelm
