#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace quelm {

// Our own SVG icons, looked up by the system-symbol name the designs use
// ("doc.on.doc", "checkmark.circle.fill", …). Unknown names give a null pixmap.
class Icons {
public:
    static bool has(const QString& symbol);
    // The symbol drawn in one colour at size px × px (logical pixels, device-pixel aware).
    static QPixmap pixmap(const QString& symbol, int px, const QColor& color, qreal devicePixelRatio = 0);
    static QIcon icon(const QString& symbol, int px, const QColor& color);
};

} // namespace quelm
