#pragma once

#include <QWidget>

namespace quelm {

// A spinner over "Loading…", centred in all the space offered.
class LoadingView : public QWidget {
    Q_OBJECT
public:
    explicit LoadingView(QWidget* parent = nullptr);
};

} // namespace quelm
