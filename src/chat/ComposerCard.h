#pragma once

#include <QWidget>

namespace quelm {

// The rounded, shadowed card around the composer row. Its margins leave room for the shadow.
class ComposerCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 22;
    static constexpr int kShadowRoom = 14;
    static constexpr int kTopRoom = 6;

    explicit ComposerCard(QWidget* content, QWidget* parent = nullptr);

    // The card itself, inside the room kept for its shadow.
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quelm
