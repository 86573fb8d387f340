// The list models over a store's list, the administration's and the agent screens': when the
// store's list changes, a view or proxy told that the model is about to be reset still reads the
// rows it shows, and reads the new ones once it is told the reset is over.
#include "admin/AdminCatalogModel.h"
#include "admin/AdminUsersModel.h"
#include "admin/AdminWorkspacesModel.h"
#include "agentsettings/marketplace/MarketplaceModel.h"
#include "agentsettings/quelmsettings/LibraryModel.h"
#include "devservice/AdminFixtures.h"
#include "stores/admin/AdminStore.h"
#include "stores/agentsettings/MarketplaceStore.h"
#include "stores/agentsettings/QuelmSettingsStore.h"
#include "support/AppStateHarness.h"
#include "support/ItemModelChecks.h"

#include <QAbstractItemModel>
#include <QTest>

#include <functional>
#include <memory>

using namespace quelm;
using namespace quelm::test;

namespace {

// Each value picks a store list, the model over it and the change that resets it. The data
// function gives each value one row and the switch gives it one case, so a new value needs both.
enum class Case { AdminUsers, AdminWorkspaces, AdminCatalog, Marketplace, Library, LibraryOtherKind };

// What the first rows show, in order.
QStringList shownNames(const QAbstractItemModel& model) {
    QStringList names;
    // Reads the display text in column 0 for every row rowCount reports, so each call shows what
    // the model answers at that moment.
    for (int row = 0; row < model.rowCount(); ++row) {
        names << model.index(row, 0).data().toString();
    }
    return names;
}

} // namespace

Q_DECLARE_METATYPE(Case)

class TestStoreListModels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { devService(); }
    void init() {
        // Each data row starts from a reset service, so nothing loaded or reset by the row before
        // carries over.
        resetService();
        // Small lists: the demo's 20,000 users take longer to compress than a request may wait
        // under the sanitizers, and the contract does not depend on the size.
        devService().withState([](dev::DevState& s) {
            dev::admin::setUserCount(s, 40);
            dev::admin::setWorkspaceCount(s, 12);
        });
    }

    void oldRowsUntilTheReset_data() {
        QTest::addColumn<Case>("which");
        QTest::newRow("admin users") << Case::AdminUsers;
        QTest::newRow("admin workspaces") << Case::AdminWorkspaces;
        QTest::newRow("admin catalogue") << Case::AdminCatalog;
        QTest::newRow("marketplace") << Case::Marketplace;
        QTest::newRow("library") << Case::Library;
        QTest::newRow("library, the other kind shown") << Case::LibraryOtherKind;
    }
    void oldRowsUntilTheReset() {
        QFETCH(Case, which);
        Session session;
        const std::unique_ptr<AppState> state = session.makeState();
        bootstrapSignedIn(session, *state);
        AdminStore* admin = state->admin();
        QuelmSettingsStore* settings = state->quelmSettings();

        std::unique_ptr<QAbstractItemModel> model;
        std::function<void()> change;
        switch (which) {
        case Case::AdminUsers:
            runTask(admin->loadUsers());
            model = std::make_unique<AdminUsersModel>(admin);
            change = [admin] { admin->reset(); };
            break;
        case Case::AdminWorkspaces:
            runTask(admin->loadWorkspaces());
            model = std::make_unique<AdminWorkspacesModel>(admin);
            change = [admin] { admin->reset(); };
            break;
        case Case::AdminCatalog:
            runTask(admin->loadCatalog());
            model = std::make_unique<AdminCatalogModel>(admin);
            change = [admin] { admin->reset(); };
            break;
        case Case::Marketplace:
            runTask(state->marketplace()->load());
            model = std::make_unique<MarketplaceModel>(state->marketplace());
            // Captures state by reference: it lives until the end of this function, after change()
            // has run.
            change = [&state] { state->marketplace()->reset(); };
            break;
        case Case::Library:
        case Case::LibraryOtherKind: {
            runTask(settings->loadLibrary());
            // Library rows start on skills. The other-kind row resets the model itself by
            // switching its kind, and leaves the store alone.
            auto library = std::make_unique<LibraryModel>(settings, LibraryModel::Kind::Skills);
            if (which == Case::Library) {
                change = [settings] { settings->reset(); };
            } else {
                // The raw pointer is taken before library moves into model. Moving a unique_ptr
                // leaves the object where it is, so the pointer stays valid.
                change = [model = library.get()] { model->setKind(LibraryModel::Kind::Subagents); };
            }
            model = std::move(library);
            break;
        }
        }
        checkItemModel(model.get());
        const QStringList before = shownNames(*model);
        // The list must have rows at the start, or an emptied list afterwards could pass the !=
        // check below. The failure message is the admin store's load error, or a placeholder when
        // it has none.
        QVERIFY2(!before.isEmpty(), qPrintable(admin->loadError().value_or(QStringLiteral("no load error"))));

        QStringList seenAtTheStart;
        QStringList seenAtTheEnd;
        // Connected only after the first read, so the handlers see just the reset that change()
        // causes. [&] captures model and both lists, all locals that outlive the call.
        connect(model.get(), &QAbstractItemModel::modelAboutToBeReset, this,
                [&] { seenAtTheStart = shownNames(*model); });
        connect(model.get(), &QAbstractItemModel::modelReset, this,
                [&] { seenAtTheEnd = shownNames(*model); });
        // Both signals must come within this call, since the lists are compared as soon as it
        // returns. If no reset comes, seenAtTheStart stays empty and differs from the non-empty
        // before.
        change();

        QCOMPARE(seenAtTheStart, before);
        QVERIFY(seenAtTheEnd != before);
        // The model still gives the same rows after the reset signal has passed as it gave inside
        // the handler.
        QCOMPARE(seenAtTheEnd, shownNames(*model));
    }
};

QTEST_MAIN(TestStoreListModels)
#include "tst_storelistmodels.moc"
