/*
 * Keeps the store's loading flag and error texts, fenced by a generation counter. Each operation
 * holds the generation it began in. A stale failure writes no error, and a stale load no longer
 * counts among the running loads.
 */
#include "core/Store.h"

#include "core/CancelToken.h"

namespace quelm {

Store::Store(QObject* parent)
    : QObject(parent) {}

void Store::startNewGeneration() {
    ++m_generation;
    // Loads of the old generation stop counting here, so their endLoad lowers isLoading only when
    // no load of the new generation runs.
    m_currentLoads = 0;
}

Store::Ticket Store::beginLoad() {
    ++m_currentLoads;
    setIsLoading(true);
    setLoadError(std::nullopt);
    return ticket();
}

void Store::failLoad(Ticket t, const std::exception& error) {
    if (!isCurrent(t) || isCancellation(error)) {
        return;
    }
    setLoadError(describeError(error));
}

void Store::endLoad(Ticket t) {
    if (isCurrent(t)) {
        --m_currentLoads;
        setIsLoading(false);
    } else if (m_currentLoads == 0) {
        setIsLoading(false);
    }
}

void Store::setIsLoading(bool value) {
    // The setters emit only on a real change, so equal writes cause no extra notifications.
    if (m_isLoading == value) {
        return;
    }
    m_isLoading = value;
    emit isLoadingChanged();
}

void Store::setLoadError(std::optional<QString> value) {
    if (m_loadError == value) {
        return;
    }
    m_loadError = std::move(value);
    emit loadErrorChanged();
}

void ActionStore::setActionError(std::optional<QString> value) {
    if (m_actionError == value) {
        return;
    }
    m_actionError = std::move(value);
    emit actionErrorChanged();
}

Store::Ticket ActionStore::beginAction() {
    setActionError(std::nullopt);
    return ticket();
}

void ActionStore::failAction(Ticket t, const std::exception& error) {
    if (!isCurrent(t) || isCancellation(error)) {
        return;
    }
    setActionError(describeError(error));
}

void ActionStore::clearErrors() {
    setLoadError(std::nullopt);
    setActionError(std::nullopt);
}

} // namespace quelm
