#pragma once

#include <QAbstractButton>

namespace quelm {

// A push button drawn by us: prominent (accent fill, white text) or borderless (accent
// text, no chrome). Small sizes only; the chat's inline controls use it.
class TextButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Prominent, Borderless };

    TextButton(const QString& text, Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
};

} // namespace quelm
