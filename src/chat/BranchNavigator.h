#pragma once

#include <QWidget>

namespace quelm {

class EqualDigitsLabel;
class SymbolButton;

// "‹ 2 / 3 ›": switches between the versions of an edited user message.
class BranchNavigator : public QWidget {
    Q_OBJECT
public:
    BranchNavigator(int current, int total, bool disabled, QWidget* parent = nullptr);

    void setState(int current, int total, bool disabled);

    QString counterText() const;
    SymbolButton* previousButton() const { return m_prev; }
    SymbolButton* nextButton() const { return m_next; }

    static QString fillFormat(QString format, std::initializer_list<qint64> values);

signals:
    // A version before or after the one shown was asked for (never while disabled or at an end).
    void previousRequested();
    void nextRequested();

private:
    int m_current = 0;
    int m_total = 1;
    bool m_disabled = false;
    SymbolButton* m_prev = nullptr;
    SymbolButton* m_next = nullptr;
    EqualDigitsLabel* m_counter = nullptr;
};

} // namespace quelm
