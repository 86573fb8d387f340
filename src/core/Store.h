#pragma once

#include "core/errors/Error.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace quelm {

// The common core of the screens' stores: the loading flag, the load error text and
// generation fencing. Every reset starts a new generation; a load or action that began
// before it finishes without writing anything, so data of the previous account or
// workspace never lands in the emptied store.
class Store : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<QString> loadError READ loadError NOTIFY loadErrorChanged)
public:
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> loadError() const { return m_loadError; }

signals:
    void isLoadingChanged();
    void loadErrorChanged();

protected:
    explicit Store(QObject* parent);

    // The generation an operation started in.
    struct Ticket {
        quint64 generation = 0;
    };

    Ticket ticket() const { return Ticket{m_generation}; }
    bool isCurrent(Ticket t) const { return t.generation == m_generation; }

    // Drops every operation in flight; subclasses call it first in reset().
    void startNewGeneration();

    // A load: raises isLoading and clears loadError.
    Ticket beginLoad();
    // Records a failed load, unless it is stale or was merely cancelled.
    void failLoad(Ticket t, const std::exception& error);
    // Lowers isLoading. A stale load lowers it only when no load of the current
    // generation is still running.
    void endLoad(Ticket t);

    void setIsLoading(bool value);
    void setLoadError(std::optional<QString> value);

    // No follow-up step for runLoad.
    struct NoFollowUp {};

    // The whole load pattern: `request()` returns the task that fetches the value,
    // `assign(value)` stores it when the load is still current. A follow-up task, when
    // given, runs whether the request succeeded or not, and the load lasts until it ends.
    template <typename Request, typename Assign, typename FollowUp = NoFollowUp>
    QCoro::Task<void> runLoad(Request request, Assign assign, FollowUp followUp = {}) {
        const Ticket t = beginLoad();
        QPointer<Store> self(this);
        try {
            auto value = co_await request();
            if (!self) {
                co_return;
            }
            if (isCurrent(t)) {
                assign(std::move(value));
            }
        } catch (const std::exception& e) {
            if (!self) {
                co_return;
            }
            failLoad(t, e);
        }
        if constexpr (!std::is_same_v<FollowUp, NoFollowUp>) {
            co_await followUp();
            if (!self) {
                co_return;
            }
        }
        endLoad(t);
    }

private:
    bool m_isLoading = false;
    std::optional<QString> m_loadError;
    quint64 m_generation = 0;
    int m_currentLoads = 0; // loads of the current generation still running
};

// A store whose screens also change things at the service: adds the action error text.
class ActionStore : public Store {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> actionError READ actionError NOTIFY actionErrorChanged)
public:
    std::optional<QString> actionError() const { return m_actionError; }
    // The screens that call the service themselves report their failures here.
    void setActionError(std::optional<QString> value);

signals:
    void actionErrorChanged();

protected:
    using Store::Store;

    // An action: clears actionError.
    Ticket beginAction();
    // Records a failed action, unless it is stale or was merely cancelled.
    void failAction(Ticket t, const std::exception& error);

    // Sends `change()` for the action `t`: false, with the failure recorded in actionError, when
    // it failed. The store may be gone when it returns.
    template <typename Change> QCoro::Task<bool> sendChange(Ticket t, Change change) {
        QPointer<ActionStore> self(this);
        try {
            co_await change();
        } catch (const std::exception& e) {
            if (self) {
                failAction(t, e);
            }
            co_return false;
        }
        co_return true;
    }

    // The whole action pattern: `change()` sends the change; when it succeeds,
    // `reload()` fetches the affected list and `assign(list)` stores it. A failure of
    // either request lands in actionError. Gives whether both succeeded.
    template <typename Change, typename Reload, typename Assign>
    QCoro::Task<bool> runAction(Change change, Reload reload, Assign assign) {
        const Ticket t = beginAction();
        QPointer<ActionStore> self(this);
        const bool sent = co_await sendChange(t, std::move(change));
        if (!sent || !self) {
            co_return false;
        }
        try {
            auto value = co_await reload();
            if (!self) {
                co_return false;
            }
            if (isCurrent(t)) {
                assign(std::move(value));
            }
        } catch (const std::exception& e) {
            if (self) {
                failAction(t, e);
            }
            co_return false;
        }
        co_return isCurrent(t);
    }

    // Clears both error texts (each notifies only when it was set).
    void clearErrors();

private:
    std::optional<QString> m_actionError;
};

} // namespace quelm
