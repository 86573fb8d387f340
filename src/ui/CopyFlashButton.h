#pragma once

#include <QAbstractButton>

#include <functional>

namespace quelm {

// A small copy button: puts one plain string on the clipboard and shows a checkmark for
// 1.2 s. Every click starts its own timer; the first one to fire restores the symbol.
class CopyFlashButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kFlashMs = 1200;

    explicit CopyFlashButton(QWidget* parent = nullptr);

    // What a click copies, read at click time.
    void setTextProvider(std::function<QString()> provider) { m_provider = std::move(provider); }
    // The symbol currently shown: "checkmark" while flashing, else "doc.on.doc".
    QString symbol() const;
    // Opacity of what the button draws; a nearly invisible button still takes clicks.
    qreal contentOpacity() const { return m_opacity; }
    void setContentOpacity(qreal opacity);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void copy();
    void setFlashing(bool on);

    std::function<QString()> m_provider;
    bool m_flashing = false;
    qreal m_opacity = 1.0;
};

} // namespace quelm
