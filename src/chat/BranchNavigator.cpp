#include "chat/BranchNavigator.h"

#include "ui/EqualDigitsLabel.h"
#include "ui/Style.h"
#include "ui/SymbolButton.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>

namespace quelm {

namespace {

SymbolButton* chevron(const QString& symbol, QWidget* parent) {
    auto* button = new SymbolButton(symbol, 10, 18, parent);
    button->setSymbolColor(Style::secondary());
    button->setDisabledSymbolColor(Style::primary(0.28));
    return button;
}

} // namespace

BranchNavigator::BranchNavigator(int current, int total, bool disabled, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("branchNavigator"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_prev = chevron(QStringLiteral("chevron.left"), this);
    m_prev->setObjectName(QStringLiteral("previousBranch"));
    m_next = chevron(QStringLiteral("chevron.right"), this);
    m_next->setObjectName(QStringLiteral("nextBranch"));
    m_counter = new EqualDigitsLabel(this);
    m_counter->setObjectName(QStringLiteral("branchCounter"));
    m_counter->setFont(Style::roundedFont(11, QFont::Medium));
    Style::setTextColor(m_counter, Style::secondary());
    layout->addWidget(m_prev, 0, Qt::AlignVCenter);
    layout->addWidget(m_counter, 0, Qt::AlignVCenter);
    layout->addWidget(m_next, 0, Qt::AlignVCenter);
    // The state is read at click time: the row may hand in a new message meanwhile.
    connect(m_prev, &QAbstractButton::clicked, this, [this] {
        if (!m_disabled && m_current >= 1) {
            emit previousRequested();
        }
    });
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (!m_disabled && m_current < m_total - 1) {
            emit nextRequested();
        }
    });
    setState(current, total, disabled);
}

QString BranchNavigator::fillFormat(QString format, std::initializer_list<qint64> values) {
    for (const qint64 value : values) {
        const qsizetype at = format.indexOf(QLatin1String("%lld"));
        if (at < 0) {
            break;
        }
        format.replace(at, 4, QString::number(value));
    }
    return format;
}

QString BranchNavigator::counterText() const {
    return m_counter->text();
}

void BranchNavigator::setState(int current, int total, bool disabled) {
    m_current = current;
    m_total = total;
    m_disabled = disabled;
    m_counter->setText(fillFormat(tr("%lld / %lld"), {current + 1, total}));
    // The arrow that turns off with the change hands the keyboard to the other one: left to Qt
    // it would go on to whatever control follows in the window.
    const bool prevOn = current >= 1;
    const bool nextOn = current < total - 1;
    if (!prevOn && m_prev->hasFocus() && nextOn) {
        m_next->setEnabled(true);
        m_next->setFocus(Qt::OtherFocusReason);
    } else if (!nextOn && m_next->hasFocus() && prevOn) {
        m_prev->setEnabled(true);
        m_prev->setFocus(Qt::OtherFocusReason);
    }
    m_prev->setEnabled(prevOn);
    m_next->setEnabled(nextOn);
    // Dimmed through an effect only while dimmed: drawn through one, the switcher is painted
    // off screen and what reaches the window after the row has grown can be left stale.
    if (disabled && !graphicsEffect()) {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.4);
        setGraphicsEffect(dim);
    } else if (!disabled && graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
    // Dimmed means inert: no hover, no click, even on an enabled chevron.
    setAttribute(Qt::WA_TransparentForMouseEvents, disabled);
    m_prev->setAttribute(Qt::WA_TransparentForMouseEvents, disabled);
    m_next->setAttribute(Qt::WA_TransparentForMouseEvents, disabled);
    setAccessibleName(fillFormat(tr("Version %lld of %lld"), {current + 1, total}));
}

} // namespace quelm
