#pragma once

#include <QComboBox>

namespace quelm {

// A drop-down whose value changes only by a choice from its opened list. A closed QComboBox
// steps its value on a wheel notch, the arrow keys and typed letters and reports each step as
// activated(); where a choice is sent to the service at once, a stray scroll over the form
// would change it for everyone. Here the wheel scrolls what lies around the picker, the arrow
// keys open the list (Space, F4 and Alt+Down do as before) and typed letters do nothing.
class ChoicePicker : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace quelm
