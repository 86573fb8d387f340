#pragma once

#include "appstate/AppState.h"

#include <QAbstractButton>

namespace quelm {

// One footer row of the sidebar: the section's symbol and title on a plate while selected.
class SidebarSectionRow : public QAbstractButton {
    Q_OBJECT
public:
    SidebarSectionRow(AppState::Section section, QWidget* parent = nullptr);

    AppState::Section section() const { return m_section; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    // Titles are shown as they stand, untranslated.
    static QString title(AppState::Section section);
    static QString symbol(AppState::Section section);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppState::Section m_section;
    bool m_selected = false;
};

} // namespace quelm
