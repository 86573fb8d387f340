#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <memory>

namespace quelm {

// Shared state behind a CancelToken; its signal tells awaiting operations to abort.
class CancelSignal : public QObject {
    Q_OBJECT
public:
    bool cancelled = false;
signals:
    void cancelled_();
};

// A cancellation handle with identity. Copies share one flag. Long operations take
// one, abort their in-flight transfer when it fires and check it after each resumption.
class CancelToken {
public:
    CancelToken();

    void cancel() const;
    bool isCancelled() const;
    // Throws URLError(Cancelled) once cancel() was called.
    void throwIfCancelled() const;
    // Runs fn (in context's thread) when the token is cancelled; at once when it already is.
    QMetaObject::Connection onCancel(QObject* context, std::function<void()> fn) const;

    quintptr id() const { return reinterpret_cast<quintptr>(m_state.get()); }
    bool operator==(const CancelToken& other) const { return m_state == other.m_state; }
    bool operator!=(const CancelToken& other) const { return m_state != other.m_state; }

private:
    std::shared_ptr<CancelSignal> m_state;
};

// True for the errors that mean "the operation was cancelled": not a failure to report.
bool isCancellation(const std::exception& e);

} // namespace quelm
