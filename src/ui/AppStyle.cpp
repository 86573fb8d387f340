#include "ui/AppStyle.h"

#include "ui/FocusRing.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>

#include <optional>

namespace quelm {

namespace {

// Asks the style for its icon on the first use that needs the image.
class DeferredStandardIcon : public QIconEngine {
public:
    DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which)
        : m_style(style)
        , m_which(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString key() const override { return QStringLiteral("quelm.deferredStandardIcon"); }
    QIconEngine* clone() const override { return new DeferredStandardIcon(*this); }
    void virtual_hook(int id, void* data) override {
        switch (id) {
        case IsNullHook:
            // Whether it is null is known without the image: the style has every one of these.
            *static_cast<bool*>(data) = false;
            return;
        case ScaledPixmapHook: {
            // The size asked for is in device pixels; the icon scales it again.
            auto* arg = static_cast<ScaledPixmapArgument*>(data);
            const QSize logical = (QSizeF(arg->size) / arg->scale).toSize();
            arg->pixmap = icon().pixmap(logical, arg->scale, arg->mode, arg->state);
            return;
        }
        default:
            QIconEngine::virtual_hook(id, data);
        }
    }

private:
    QIcon& icon() {
        if (!m_icon) {
            m_icon = m_style ? m_style->standardIcon(m_which) : QIcon();
        }
        return *m_icon;
    }

    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    std::optional<QIcon> m_icon;
};

} // namespace

AppStyle::AppStyle(QStyle* base)
    : QProxyStyle(base) {}

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) {
        return QIcon(new DeferredStandardIcon(baseStyle(), icon));
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton) {
        return;
    }
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    // As the base style does for other buttons: only while the keyboard moves the focus, not
    // after a click.
    const QStyle::State focus = State_HasFocus | State_KeyboardFocusChange;
    if (button && (button->features & QStyleOptionButton::Flat) && (button->state & focus) == focus) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        FocusRing::paint(*painter, QRectF(button->rect));
        painter->restore();
    }
}

} // namespace quelm
