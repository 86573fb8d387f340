/*
 * Attaches a QAbstractItemModelTester to a model at most once, as the model's child, so the tester
 * lives and dies with the model. checkShownItemModels installs one application-wide event filter
 * that does the same for the model of each item view when the view is shown.
 */
#include "support/ItemModelChecks.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>

namespace quelm::test {

namespace {

class ShownViewWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* view = qobject_cast<QAbstractItemView*>(watched); view && view->model()) {
                checkItemModel(view->model());
            }
        }
        // Returning false lets the show event go on to the view unchanged.
        return false;
    }
};

} // namespace

void checkItemModel(QAbstractItemModel* model) {
    // A view without a model of its own shows Qt's shared empty one, which is not ours to check.
    if (!model->parent() &&
        QLatin1String(model->metaObject()->className()) == QLatin1String("QEmptyItemModel")) {
        return;
    }
    // A tester among the model's direct children means the model is already checked, so repeated
    // calls add no second tester.
    if (model->findChild<QAbstractItemModelTester*>(QString(), Qt::FindDirectChildrenOnly)) {
        return;
    }
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
}

void checkShownItemModels() {
    QCoreApplication* app = QCoreApplication::instance();
    const QString name = QStringLiteral("shownItemModelWatcher");
    // The watcher is found by its object name, so calling this again installs no second filter.
    if (app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) {
        return;
    }
    auto* watcher = new ShownViewWatcher(app);
    watcher->setObjectName(name);
    app->installEventFilter(watcher);
}

} // namespace quelm::test
