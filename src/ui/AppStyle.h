#pragma once

#include <QProxyStyle>

namespace quelm {

// The application's style: the platform's own, except that
// - the tool bar extension arrows are read only when first drawn. Every menu bar makes its
//   extension button at once, and reading that icon's PNG loads each image-format plugin Qt has
//   (they are asked in turn whether they know the file), although the button shows only when
//   the menus do not fit;
// - a flat push button that has the keyboard shows the focus ring: the base style draws its
//   focus with the button's panel, which a flat button does not have, so Tab reached it unseen;
// - Return and Enter press the button, link or row that has the keyboard, as Space does. Qt
//   leaves them to a dialog's default button, and outside a dialog nothing took them. In a
//   dialog they stay with its default button.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit AppStyle(QStyle* base = nullptr);

    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace quelm
