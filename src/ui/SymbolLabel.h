#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;

namespace quelm {

// A symbol followed by text, both in one colour: notices such as "Saved" and the red
// action-error rows of the management screens. The text wraps and is never markup.
class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    SymbolLabel(const QString& symbol, const QString& text, const QColor& color, const QFont& font,
                QWidget* parent = nullptr);

    QString text() const;
    QString symbol() const { return m_symbol; }
    void setText(const QString& text);

private:
    QString m_symbol;
    QLabel* m_text;
};

} // namespace quelm
