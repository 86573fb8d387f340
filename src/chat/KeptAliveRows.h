#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

namespace quelm {

// Row widgets kept built away from a list's viewport while they hold something the reader is
// in the middle of (an open edit box), instead of being given back with the rows around them.
class KeptAliveRows {
public:
    // Rows for which this holds are kept; none without it.
    void setTest(std::function<bool(QWidget*)> keepAlive) { m_keepAlive = std::move(keepAlive); }
    // Whether `row`, leaving the viewport, is kept: hidden then, and remembered.
    bool keep(QWidget* row);
    // Forgets the rows shown again or no longer to be kept; hands those of them still hidden to
    // `release`, to be let go.
    void prune(const std::function<void(QWidget*)>& release);
    void clear() { m_keptAlive.clear(); }

private:
    std::function<bool(QWidget*)> m_keepAlive;
    QList<QPointer<QWidget>> m_keptAlive;
};

} // namespace quelm
