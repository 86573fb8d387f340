#pragma once

#include <QMargins>
#include <QScrollArea>
#include <QString>

class QVBoxLayout;

namespace quelm {

class FormSection;

// A scrolling column of form sections, as the settings-like screens show them.
class GroupedForm : public QScrollArea {
    Q_OBJECT
public:
    explicit GroupedForm(QWidget* parent = nullptr);

    void setColumnLayout(const QMargins& margins, int spacing);
    // What the sections are built on.
    QWidget* page() const { return m_content; }

    FormSection* addSection(const QString& header = QString(), const QString& footer = QString());
    void addWidget(QWidget* widget);

private:
    QWidget* m_content;
    QVBoxLayout* m_layout;
};

} // namespace quelm
