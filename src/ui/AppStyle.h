#pragma once

#include <QProxyStyle>

namespace quelm {

// The application's style: the platform's own, except that
// - the tool bar extension arrows are read only when first drawn. Every menu bar makes its
//   extension button at once, and reading that icon's PNG loads each image-format plugin Qt has
//   (they are asked in turn whether they know the file), although the button shows only when
//   the menus do not fit;
// - a flat push button that has the keyboard shows the focus ring: the base style draws its
//   focus with the button's panel, which a flat button does not have, so Tab reached it unseen.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit AppStyle(QStyle* base = nullptr);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

} // namespace quelm
