#pragma once

#include <QWidget>

namespace quelm {

// The rounded, shadowed card around the composer row. Its margins leave room for the shadow.
class ComposerCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int radius = 22;
    static constexpr int shadowRoom = 14;
    static constexpr int topRoom = 6;

    explicit ComposerCard(QWidget* content, QWidget* parent = nullptr);

    // The card itself, inside the room kept for its shadow.
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quelm
