#include "ui/AppStyle.h"

#include "ui/FocusRing.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QIconEngine>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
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

// A button pressed with Return or Enter as with Space: not a box that is checked (Return
// there belongs to the form), nor a button of a dialog, whose default button takes them.
bool pressesWithReturn(const QAbstractButton* button) {
    if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
        return false;
    }
    if (const auto* push = qobject_cast<const QPushButton*>(button);
        push && (push->autoDefault() || push->isDefault())) {
        return false;
    }
    return !qobject_cast<const QDialog*>(button->window());
}

bool isReturnKey(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

AppStyle::AppStyle(QStyle* base)
    : QProxyStyle(base) {}

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) {
        return QIcon(new DeferredStandardIcon(baseStyle(), icon));
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

void AppStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (qobject_cast<QAbstractButton*>(widget)) {
        widget->installEventFilter(this);
    }
}

void AppStyle::unpolish(QWidget* widget) {
    widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool AppStyle::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) {
        return QProxyStyle::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !isReturnKey(key) || !pressesWithReturn(button)) {
        return QProxyStyle::eventFilter(watched, event);
    }
    if (type == QEvent::ShortcutOverride) {
        // The button that has the keyboard before any window shortcut on the same key.
        event->accept();
        return true;
    }
    // The button's own Space handling, so that it goes down on the press and acts on the release
    // as it does for Space, whatever it does when pressed (a tool button opens its menu).
    QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
    QCoreApplication::sendEvent(button, &space);
    event->setAccepted(space.isAccepted());
    return space.isAccepted();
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
