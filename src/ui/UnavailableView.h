#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quelm {

// The standard presentation of content that is not there: a large symbol, a title, an
// optional description and action buttons, centred in the space offered.
class UnavailableView : public QWidget {
    Q_OBJECT
public:
    UnavailableView(const QString& symbol, const QString& title, const QString& description = QString(),
                    QWidget* parent = nullptr);

    // Adds a bordered button under the text; returns it so the caller can connect it.
    QPushButton* addAction(const QString& title);

    QString title() const;
    QString description() const;

private:
    QLabel* m_title;
    QLabel* m_description;
    QVBoxLayout* m_buttons;
};

} // namespace quelm
