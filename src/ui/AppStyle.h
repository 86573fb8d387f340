#pragma once

#include <QProxyStyle>

namespace quelm {

// The application's style: the platform's own, except that the tool bar extension arrows are
// read only when first drawn. Every menu bar makes its extension button at once, and reading
// that icon's PNG loads each image-format plugin Qt has (they are asked in turn whether they
// know the file), although the button shows only when the menus do not fit.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit AppStyle(QStyle* base = nullptr);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace quelm
