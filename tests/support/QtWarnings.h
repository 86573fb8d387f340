#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace quelm::test {

// Collects the warnings Qt writes while it lives (Qt Test's own handler still gets them), so a
// test can tell that a path left none behind. One at a time.
class QtWarnings {
public:
    QtWarnings();
    ~QtWarnings();
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    // The warnings so far whose text contains any of `fragments`.
    QStringList matching(const QStringList& fragments) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    mutable QMutex m_mutex;
    QStringList m_warnings;
    QtMessageHandler m_previous = nullptr;
};

} // namespace quelm::test
