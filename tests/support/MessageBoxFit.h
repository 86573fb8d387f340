#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QString>

namespace quelm::test {

// What of a shown message box's text does not show as a reader expects, or empty: a label cut
// short (narrower than its one line, or shorter than its wrapped lines), or a sentence that fits
// a line of 400 px broken over several anyway.
inline QString unfitText(const QMessageBox& box) {
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isVisible()) {
            continue;
        }
        const int oneLine = QFontMetrics(label->font()).horizontalAdvance(label->text());
        if (!label->wordWrap()) {
            if (label->width() < oneLine) {
                return QStringLiteral("cut: ") + label->text();
            }
            continue;
        }
        if (label->height() < label->heightForWidth(label->width())) {
            return QStringLiteral("cut: ") + label->text();
        }
        if (oneLine <= 400 && label->width() < oneLine) {
            return QStringLiteral("wrapped at %1 px: ").arg(label->width()) + label->text();
        }
    }
    return {};
}

} // namespace quelm::test
