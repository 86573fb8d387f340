#pragma once

#include "core/CancelToken.h"
#include "ui/AsyncContentView.h"
#include "ui/ScreenLoad.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace quelm {

class AdminStore;

// What every screen of the administration console shares: its title over the loading, error
// and empty container, and a load (a ScreenLoad) that starts each time the screen comes into
// view and is cancelled when it leaves. The store's answers land in the store whatever happens to the
// screen; the screen only reads them.
class AdminScreen : public QWidget {
    Q_OBJECT
public:
    ~AdminScreen() override;

    AsyncContentView* container() const { return m_container; }
    QString title() const { return m_title; }
    // Hands the container the state as it is now; the store's signals call it.
    void updateContainer();

protected:
    // The store outlives every screen: the windows go before the state that owns it.
    AdminScreen(AdminStore* store, QString title, QWidget* parent);

    AdminStore* store() const { return m_store; }

    // Builds the container and the load; subclasses call it once their own members exist.
    void setUpContainer(AsyncContentView::Content content);

    virtual AsyncContentView::State containerState() const = 0;
    // The appearance load.
    virtual QCoro::Task<void> load(CancelToken cancel) = 0;
    // Whether the load starts in the showing turn instead of the next one.
    virtual bool startsLoadAtOnce() const { return false; }

private:
    AdminStore* m_store;
    QString m_title;
    AsyncContentView* m_container = nullptr;
    ScreenLoad* m_load = nullptr;
};

} // namespace quelm
