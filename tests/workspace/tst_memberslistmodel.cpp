// The members list follows new content row by row: rows come, go and change in place, so the
// list's current row stays on its person; only people held before and after in another order
// make it start again. Checked under the model tester for every change of a table, and for
// long lists, compared on a worker, when new content overtakes the content before it.

#include "support/ItemModelChecks.h"
#include "workspace/members/MembersListModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace quelm;

namespace {

// "a b* c": members a, b and c, each named after its id; a star gives that member another name.
QList<WorkspaceMember> members(const QString& words) {
    QList<WorkspaceMember> out;
    for (const QString& word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString id = word;
        const bool renamed = id.endsWith(QLatin1Char('*'));
        id.remove(QLatin1Char('*'));
        out.append({id, id.toUpper() + (renamed ? QStringLiteral(" (renamed)") : QString()),
                    id + QStringLiteral("@example.com"), QStringLiteral("member")});
    }
    return out;
}

// The same, followed by more members than a list the model compares at once.
QList<WorkspaceMember> longMembers(const QString& words) {
    QList<WorkspaceMember> out = members(words);
    for (qsizetype i = 0; i <= MembersListModel::kBackgroundRows; ++i) {
        const QString id = QStringLiteral("p%1").arg(i, 5, 10, QLatin1Char('0'));
        out.append({id, id.toUpper(), id + QStringLiteral("@example.com"), QStringLiteral("member")});
    }
    return out;
}

QList<WorkspaceInvite> invites(const QString& ids) {
    QList<WorkspaceInvite> out;
    for (const QString& id : ids.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        out.append({id, id + QStringLiteral("@example.com"), QStringLiteral("admin"), std::nullopt});
    }
    return out;
}

// The rows as text: a header's title, a member's or invitation's id and title.
QStringList rows(const MembersListModel& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const QString id = index.data(MembersListModel::IdRole).toString();
        out << (id.isEmpty() ? index.data().toString() : id + QLatin1Char('=') + index.data().toString());
    }
    return out;
}

} // namespace

class TestMembersListModel : public QObject {
    Q_OBJECT

private slots:
    void followsTheContent_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("beforeInvites");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("afterInvites");
        QTest::addColumn<int>("changedRows"); // rows told of a change of content
        QTest::addColumn<bool>("reset");
        QTest::newRow("first content") << ""
                                       << ""
                                       << "a b c"
                                       << "i j" << 0 << false;
        QTest::newRow("the same again") << "a b c"
                                        << "i"
                                        << "a b c"
                                        << "i" << 0 << false;
        QTest::newRow("one renamed") << "a b c d"
                                     << ""
                                     << "a b* c d"
                                     << "" << 1 << false;
        QTest::newRow("first and last renamed") << "a b c"
                                                << ""
                                                << "a* b c*"
                                                << "" << 2 << false;
        QTest::newRow("the first goes") << "a b c"
                                        << ""
                                        << "b c"
                                        << "" << 0 << false;
        QTest::newRow("the last goes") << "a b c"
                                       << "i"
                                       << "a b"
                                       << "i" << 0 << false;
        QTest::newRow("one comes in the middle") << "a c"
                                                 << ""
                                                 << "a b c"
                                                 << "" << 0 << false;
        QTest::newRow("one goes, another comes, one renamed") << "a b c d"
                                                              << ""
                                                              << "a c* e d"
                                                              << "" << 1 << false;
        QTest::newRow("everyone replaced") << "a b"
                                           << "i"
                                           << "c d"
                                           << "j" << 0 << false;
        QTest::newRow("the invitations go") << "a"
                                            << "i j"
                                            << "a"
                                            << "" << 0 << false;
        QTest::newRow("the invitations come") << "a"
                                              << ""
                                              << "a"
                                              << "i j" << 0 << false;
        QTest::newRow("two swap places") << "a b c"
                                         << ""
                                         << "a c b"
                                         << "" << 0 << true;
    }

    void followsTheContent() {
        QFETCH(QString, before);
        QFETCH(QString, beforeInvites);
        QFETCH(QString, after);
        QFETCH(QString, afterInvites);
        QFETCH(int, changedRows);
        QFETCH(bool, reset);

        MembersListModel model;
        test::checkItemModel(&model);
        model.setContent(members(before), invites(beforeInvites));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setContent(members(after), invites(afterInvites));

        MembersListModel expected;
        expected.setContent(members(after), invites(afterInvites));
        QCOMPARE(rows(model), rows(expected));
        QCOMPARE(resets.size(), reset ? 1 : 0);
        int changed = 0;
        for (const QList<QVariant>& change : changes) {
            changed += change.at(1).toModelIndex().row() - change.at(0).toModelIndex().row() + 1;
        }
        QCOMPARE(changed, changedRows);
    }

    // Long lists are compared on a worker. Content given while earlier content is still being
    // compared is what the list ends with, whichever comparison finishes first, and the current
    // member keeps their row: rows change in place. A long word list is followed by many more
    // members ("+").
    void newestContentWins_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("newest");
        QTest::newRow("long, long, long") << "a b c d e +"
                                          << "a c d e +"
                                          << "a b* d e +";
        QTest::newRow("short, long, short") << "a b c d e"
                                            << "a c d e +"
                                            << "b* d e";
        QTest::newRow("long, long, short") << "a b c d e +"
                                           << "a c d e +"
                                           << "b* d e";
    }

    void newestContentWins() {
        QFETCH(QString, before);
        QFETCH(QString, next);
        QFETCH(QString, newest);
        const auto content = [](const QString& words) {
            return words.endsWith(QLatin1Char('+')) ? longMembers(words.chopped(1)) : members(words);
        };
        MembersListModel model;
        test::checkItemModel(&model);
        model.setContent(content(before), invites("i j"));
        QTRY_VERIFY(!model.isComparing());
        const QPersistentModelIndex current = model.index(model.rowOf(MembersListModel::Kind::Member, "e"));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        model.setContent(content(next), invites("i j"));
        model.setContent(content(newest), invites("j"));
        QTRY_VERIFY(!model.isComparing());

        MembersListModel expected;
        expected.setContent(content(newest), invites("j"));
        QTRY_VERIFY(!expected.isComparing());
        QCOMPARE(rows(model), rows(expected));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(current.row(), model.rowOf(MembersListModel::Kind::Member, "e"));
    }
};

QTEST_MAIN(TestMembersListModel)
#include "tst_memberslistmodel.moc"
