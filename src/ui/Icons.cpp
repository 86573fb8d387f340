/*
 * Maps design symbol names to bundled SVG files and renders them as single-colour pixmaps. A table
 * built on first use registers the resource bundle and knows each listed name. pixmap looks a name
 * up, returns a cached pixmap keyed by name, size, colour and pixel ratio, or else renders the
 * SVG, recolours it and caches the result. icon bundles the 1x and 2x renderings.
 */
#include "ui/Icons.h"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

// Defined outside namespace quelm because Q_INIT_RESOURCE cannot be used inside a namespace.
static void initQuelmUiResources() {
    // Resources of a static library are only linked when something refers to them.
    Q_INIT_RESOURCE(ui);
}

namespace quelm {

namespace {

const QHash<QString, QString>& symbolTable() {
    // Built once, on the first lookup, and the resources are registered before any path is handed
    // out. Each name maps to ":/icons/<name>.svg", so "checkmark" becomes ":/icons/checkmark.svg".
    // A file with no entry here cannot be reached.
    static const QHash<QString, QString> table = [] {
        initQuelmUiResources();
        QHash<QString, QString> t;
        for (const char* name :
             {"doc.on.doc", "checkmark", "chevron.right", "checkmark.circle.fill", "xmark.circle.fill",
              "photo", "play.fill", "pause.fill", "speaker.wave.2.fill", "speaker.slash.fill",
              "exclamationmark.triangle", "g.circle.fill", "sparkles", "square.and.pencil",
              // the chat screen's controls
              "plus", "arrow.up", "arrow.down", "stop.fill", "pencil", "chevron.left",
              "exclamationmark.triangle.fill", "xmark", "sparkle", "lightbulb", "hand.thumbsup",
              "hand.thumbsup.fill", "hand.thumbsdown", "hand.thumbsdown.fill", "arrow.clockwise",
              "arrow.forward.to.line",
              // the sidebar
              "magnifyingglass", "ellipsis", "slider.horizontal.3", "puzzlepiece.extension", "bag",
              "person.crop.circle", "building.2", "gauge.with.dots.needle.bottom.50percent",
              "bubble.left.and.bubble.right",
              // the profile and workspace screens
              "person.crop.circle.fill", "circle", "person.2", "list.bullet.rectangle", "gearshape", "trash",
              "rectangle.portrait.and.arrow.right", "tray", "chevron.up.chevron.down",
              // agent settings, integrations and the marketplace
              "books.vertical", "wrench.and.screwdriver", "tag", "person.fill.viewfinder", "envelope",
              "number", "line.3.horizontal", "doc.text", "chevron.left.forwardslash.chevron.right",
              "h.circle", "message", "bird", "chevron.down",
              // the administration console
              "person.3", "shippingbox"}) {
            t.insert(QString::fromLatin1(name), QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
        }
        return t;
    }();
    return table;
}

} // namespace

bool Icons::has(const QString& symbol) {
    return symbolTable().contains(symbol);
}

QPixmap Icons::pixmap(const QString& symbol, int px, const QColor& color, qreal devicePixelRatio) {
    const auto it = symbolTable().constFind(symbol);
    // An unknown name or a size of zero or less returns a null pixmap and adds nothing to the
    // cache.
    if (it == symbolTable().constEnd() || px <= 0) {
        return {};
    }
    // The ratio asked for wins if positive; otherwise the application's is used, or 1.0 when there
    // is no application object.
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : qApp ? qApp->devicePixelRatio() : 1.0;
    // Widgets ask for their symbol on every repaint; rendering the SVG each time is not free.
    const QString key =
        QStringLiteral("quelm-icon/%1/%2/%3/%4").arg(symbol).arg(px).arg(color.rgba()).arg(dpr);
    QPixmap cached;
    // The cache may evict entries, and a miss simply renders again.
    if (QPixmapCache::find(key, &cached)) {
        return cached;
    }
    QSvgRenderer renderer(*it);
    // Sized in device pixels: 16 px at ratio 1.5 makes a 24×24 image.
    QImage image(QSize(px, px) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // With no target rectangle, the SVG is scaled to fill the whole image.
        renderer.render(&painter);
        // The files are drawn in black; the symbol takes the colour asked for.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn keeps the drawing's alpha and replaces only its colour, so antialiased edges
        // stay partly transparent.
        painter.fillRect(image.rect(), color);
    }
    // Lets the pixmap report its logical size of px × px to whoever draws it.
    image.setDevicePixelRatio(dpr);
    const QPixmap rendered = QPixmap::fromImage(image);
    QPixmapCache::insert(key, rendered);
    return rendered;
}

QIcon Icons::icon(const QString& symbol, int px, const QColor& color) {
    QIcon icon;
    // The two ratios are fixed, whatever the screen. Each one goes through the cache on its own.
    icon.addPixmap(pixmap(symbol, px, color, 1.0));
    icon.addPixmap(pixmap(symbol, px, color, 2.0));
    return icon;
}

} // namespace quelm
