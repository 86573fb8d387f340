// The history list as drawn: the pinned group label while the rows scroll under it, the scroll
// bar over a history and section rows taller than the list, and groups that follow a clock that
// jumped once the list is drawn again.

#include "shell/sidebar/HistoryDelegate.h"
#include "shell/sidebar/HistoryListView.h"
#include "shell/sidebar/HistoryModel.h"
#include "support/ItemModelChecks.h"

#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include <memory>
#include <utility>

using namespace quelm;

namespace {

QDateTime noon() {
    return QDateTime(QDate(2025, 6, 18), QTime(12, 0), QTimeZone("Europe/Berlin"));
}

// `perGroup` conversations in each of the four groups as seen at noon.
QList<ConversationSummary> history(int perGroup) {
    QList<ConversationSummary> list;
    const qint64 hour = 3600;
    for (qint64 ago : {hour, 26 * hour, 4 * 24 * hour, 30 * 24 * hour}) {
        for (int i = 0; i < perGroup; ++i) {
            ConversationSummary c;
            c.id = QStringLiteral("c%1").arg(list.size());
            c.channel = QStringLiteral("web");
            c.title = QStringLiteral("Conversation %1").arg(list.size());
            c.createdAt = noon().addSecs(-ago - i * 60).toUTC().toString(Qt::ISODate);
            list.append(c);
        }
    }
    return list;
}

struct Fixture {
    std::shared_ptr<QDateTime> now = std::make_shared<QDateTime>(noon());
    HistoryModel model{[now = now] { return *now; }};
    HistoryDelegate delegate;
    HistoryListView list;

    // A footer of this height under the rows, as the section rows are.
    explicit Fixture(int footerHeight = 0) {
        test::checkItemModel(&model);
        list.setItemDelegate(&delegate);
        list.setHistoryModel(&model);
        if (footerHeight > 0) {
            auto* footer = new QWidget;
            auto* layout = new QVBoxLayout(footer);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* rows = new QWidget(footer);
            rows->setFixedHeight(footerHeight);
            layout->addWidget(rows);
            list.setFooter(footer);
        }
        list.resize(240, 300);
    }
    bool show() {
        list.show();
        return QTest::qWaitForWindowExposed(&list);
    }
    QRect headerLabel(int row) const {
        return HistoryDelegate::headerLabelRect(list.visualRect(model.index(row)));
    }
};

} // namespace

class TestHistoryList : public QObject {
    Q_OBJECT
private slots:
    // At every scroll position the pinned label keeps clear of the other groups' headers in view,
    // and the group at the top edge keeps its label in view: its own header's, or the pinned one.
    // A pinned label names that group, never the one above it whose rows have all gone.
    void pinnedLabelKeepsClearOfHeaders() {
        Fixture f;
        f.model.setConversations(history(6));
        QVERIFY(f.show());
        QScrollBar* bar = f.list.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        const QRect view = f.list.viewport()->rect();
        int pinnedPositions = 0;
        for (int value = 0; value <= bar->maximum(); ++value) {
            bar->setValue(value);
            const QRect pinned = f.list.pinnedRect();
            pinnedPositions += pinned.isEmpty() ? 0 : 1;
            for (int row = 0; row < f.model.rowCount(); ++row) {
                const QRect label = f.headerLabel(row);
                // Its own group's header it stands in for, as that scrolls out.
                if (f.model.kind(row) != HistoryModel::Kind::Header || !label.intersects(view) ||
                    f.model.index(row).data(HistoryModel::TitleRole).toString() == f.list.pinnedLabel()) {
                    continue;
                }
                QVERIFY2(!pinned.intersects(label),
                         qPrintable(QStringLiteral("at %1 the pinned \"%2\" (%3..%4) covers \"%5\" (%6..%7)")
                                        .arg(value)
                                        .arg(f.list.pinnedLabel())
                                        .arg(pinned.top())
                                        .arg(pinned.bottom())
                                        .arg(f.model.index(row).data(HistoryModel::TitleRole).toString())
                                        .arg(label.top())
                                        .arg(label.bottom())));
            }
            const int top = f.list.indexAt(QPoint(1, 0)).row();
            const int header = f.model.headerRowFor(top);
            const QString group = f.model.index(header).data(HistoryModel::TitleRole).toString();
            if (f.headerLabel(header).top() < 0) {
                QCOMPARE(f.list.pinnedLabel(), group);
            }
            QVERIFY2(f.list.pinnedLabel().isEmpty() || f.list.pinnedLabel() == group,
                     qPrintable(QStringLiteral("at %1 \"%2\" is pinned over the first row in view, of \"%3\"")
                                    .arg(value)
                                    .arg(f.list.pinnedLabel(), group)));
        }
        QVERIFY(pinnedPositions > 0);
    }

    // A row the list scrolls to (the keyboard's row, the open chat's) is shown whole and below
    // the pinned label, from above it and from below, whatever the hint; at the heights of the
    // window's sidebar.
    void rowScrolledToClearsThePinnedLabel_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("hint");
        for (int height : {420, 520, 680}) {
            for (auto [name, hint] : {std::pair("ensure visible", QAbstractItemView::EnsureVisible),
                                      std::pair("at the top", QAbstractItemView::PositionAtTop)}) {
                QTest::addRow("%d px, %s", height, name) << height << int(hint);
            }
        }
    }
    void rowScrolledToClearsThePinnedLabel() {
        QFETCH(int, height);
        QFETCH(int, hint);
        Fixture f(200);
        f.list.resize(240, height);
        f.model.setConversations(history(12));
        QVERIFY(f.show());
        QScrollBar* bar = f.list.verticalScrollBar();
        for (int from : {bar->maximum(), 0}) {
            for (int row = 0; row < f.model.rowCount(); ++row) {
                if (f.model.kind(row) != HistoryModel::Kind::Conversation) {
                    continue;
                }
                bar->setValue(from);
                f.list.scrollTo(f.model.index(row), QAbstractItemView::ScrollHint(hint));
                const QRect rect = f.list.visualRect(f.model.index(row));
                const QRect pinned = f.list.pinnedRect();
                QVERIFY2(rect.top() >= 0 && rect.bottom() < f.list.viewport()->height() &&
                             (pinned.isEmpty() || rect.top() > pinned.bottom()),
                         qPrintable(QStringLiteral("row %1 at %2..%3 from %4, \"%5\" pinned at %6..%7")
                                        .arg(row)
                                        .arg(rect.top())
                                        .arg(rect.bottom())
                                        .arg(from)
                                        .arg(f.list.pinnedLabel())
                                        .arg(pinned.top())
                                        .arg(pinned.bottom())));
            }
        }
    }

    // A scroll bar shows while the rows and the section rows under them are taller than the
    // list, and its end brings the last section row into view.
    void scrollBarWhileTaller_data() {
        QTest::addColumn<int>("perGroup");
        QTest::addColumn<int>("footerHeight");
        QTest::addColumn<bool>("shown");
        QTest::newRow("all fits") << 1 << 20 << false;
        QTest::newRow("section rows below the fold") << 1 << 200 << true;
        QTest::newRow("long history") << 6 << 60 << true;
    }
    void scrollBarWhileTaller() {
        QFETCH(int, perGroup);
        QFETCH(int, footerHeight);
        QFETCH(bool, shown);
        Fixture f(footerHeight);
        f.model.setConversations(history(perGroup));
        QVERIFY(f.show());
        QScrollBar* bar = f.list.verticalScrollBar();
        QTRY_COMPARE(bar->isVisible(), shown);
        bar->setValue(bar->maximum());
        QWidget* footer = f.list.footer();
        QVERIFY(footer->geometry().bottom() < f.list.viewport()->height());
        QVERIFY(footer->geometry().top() >= 0);
    }

    // Scrolled down to the section rows, the list keeps its place when it is laid out again (a
    // resize, another screen beside it): the rows alone would pull it back to the last
    // conversation, and the section row the keyboard is on out of view.
    void footerKeepsItsPlaceWhenLaidOutAgain() {
        Fixture f(200);
        f.model.setConversations(history(6));
        QVERIFY(f.show());
        QScrollBar* bar = f.list.verticalScrollBar();
        bar->setValue(bar->maximum());
        const int at = bar->value();
        const QRect footer = f.list.footer()->geometry();
        f.list.resize(f.list.width() + 10, f.list.height());
        QCOMPARE(bar->value(), at);
        QCOMPARE(f.list.footer()->geometry().top(), footer.top());
    }

    // Once the list is drawn again after the clock was set a day on or back, the groups are
    // those of the new day.
    void regroupsWhenDrawnAfterAClockJump_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("group");
        QTest::newRow("a day on") << 1 << "Yesterday";
        // Created "tomorrow": less than a week away.
        QTest::newRow("a day back") << -1 << "Previous 7 Days";
    }
    void regroupsWhenDrawnAfterAClockJump() {
        QFETCH(int, days);
        QFETCH(QString, group);
        Fixture f;
        ConversationSummary c;
        c.id = QStringLiteral("a");
        c.createdAt = noon().addSecs(-3600).toUTC().toString(Qt::ISODate);
        f.model.setConversations(QList<ConversationSummary>{c});
        QVERIFY(f.show());
        QCOMPARE(f.model.groupLabels(), QStringList{QStringLiteral("Today")});
        *f.now = noon().addDays(days);
        f.list.viewport()->update();
        QTRY_COMPARE(f.model.groupLabels(), QStringList{group});
    }
};

QTEST_MAIN(TestHistoryList)
#include "tst_historylist.moc"
