#include "shell/StateTrace.h"

#include "stores/agentsettings/MarketplaceStore.h"
#include "stores/agentsettings/QuelmSettingsStore.h"
#include "appstate/AppState.h"
#include "shell/ContentView.h"
#include "shell/sidebar/HistoryListView.h"
#include "shell/sidebar/SidebarSectionRow.h"
#include "stores/workspace/ProfileStore.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTextDocument>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <utility>

namespace quelm {

namespace {

QString kindName(AuthStatus::Kind kind) {
    switch (kind) {
    case AuthStatus::Kind::Bootstrapping:
        return QStringLiteral("bootstrapping");
    case AuthStatus::Kind::LoggedOut:
        return QStringLiteral("loggedOut");
    case AuthStatus::Kind::Authenticating:
        return QStringLiteral("authenticating");
    case AuthStatus::Kind::LoggedIn:
        return QStringLiteral("loggedIn");
    case AuthStatus::Kind::Error:
        return QStringLiteral("error");
    }
    return {};
}

} // namespace

bool StateTrace::enabled() {
    return !qEnvironmentVariableIsEmpty("QUELM_TRACE_STATE");
}

StateTrace::StateTrace(AppState& state, QObject* parent)
    : QObject(parent)
    , m_state(state) {
    connect(m_state.session(), &SessionStatus::authStatusChanged, this, [this] {
        line(QStringLiteral("authStatus ") + kindName(m_state.session()->authStatus().kind));
        if (m_state.session()->authStatus().kind == AuthStatus::Kind::Error) {
            line(QStringLiteral("authError ") + m_state.session()->authStatus().message);
        }
    });
    connect(&m_state, &AppState::lastErrorChanged, this, [this] {
        const auto error = m_state.lastError();
        line(QStringLiteral("lastError ") + (error ? error->message : QStringLiteral("none")));
    });
    connect(&m_state, &AppState::inputDraftChanged, this,
            [this] { line(QStringLiteral("inputDraft ") + m_state.inputDraft()); });
    connect(&m_state, &AppState::conversationIDChanged, this, [this] {
        line(QStringLiteral("conversationID ") + m_state.conversationID().value_or(QString()));
    });
    connect(&m_state, &AppState::isStreamingChanged, this, [this] {
        const QList<ChatMessage>& messages = m_state.messages();
        if (!m_state.isStreaming() && !messages.isEmpty() && messages.last().isAssistant()) {
            // What stays of the answer, however it ended; on one line.
            line(QStringLiteral("answer ") +
                 messages.last().text().replace(QLatin1Char('\n'), QLatin1String("\\n")));
        }
        line(QStringLiteral("isStreaming ") +
             (m_state.isStreaming() ? QStringLiteral("true") : QStringLiteral("false")));
    });
    // How much of the answer has arrived, as it grows: tests pace a scripted answer by it.
    connect(m_state.transcript(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                for (int row = first.row(); row <= last.row(); ++row) {
                    const ChatMessage& message = m_state.messages().at(row);
                    if (m_state.isStreaming() && message.isAssistant()) {
                        line(QStringLiteral("streamed ") + QString::number(message.text().size()));
                    }
                }
            });
    connect(&m_state, &AppState::selectedSectionChanged, this,
            [this] { line(QStringLiteral("section ") + AppState::rawValue(m_state.selectedSection())); });
    connect(m_state.transcript(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                for (int row = first; row <= last; ++row) {
                    const ChatMessage& message = m_state.messages().at(row);
                    if (message.role == ChatMessage::Role::User) {
                        line(QStringLiteral("appended user ") + message.text());
                    }
                }
            });
    // The workspace the user works in, when it changes (a switch, a deleted workspace).
    connect(m_state.session(), &SessionStatus::authStatusChanged, this, [this] {
        const QString slug =
            m_state.session()->currentWorkspace() ? m_state.session()->currentWorkspace()->slug : QString();
        if (slug != m_workspace) {
            m_workspace = slug;
            line(QStringLiteral("currentWorkspace ") + slug);
        }
    });
    connect(&m_state, &AppState::conversationsChanged, this, [this] {
        line(QStringLiteral("conversations ") +
             QString::number(m_state.conversations().value_or(QList<ConversationSummary>()).size()));
    });
    // The service's answer on whether this user may open the administration console, which
    // decides whether the sidebar offers it.
    connect(m_state.profile(), &ProfileStore::isSuperAdminChanged, this, [this] {
        const std::optional<bool> answer = m_state.profile()->isSuperAdmin();
        line(QStringLiteral("superAdmin ") +
             (answer ? (*answer ? QStringLiteral("true") : QStringLiteral("false"))
                     : QStringLiteral("unknown")));
    });
    // How many library items and bundles have a request in flight: their rows take no clicks meanwhile.
    connect(m_state.quelmSettings(), &QuelmSettingsStore::libraryBusyChanged, this, [this] {
        const QuelmSettingsStore* store = m_state.quelmSettings();
        qsizetype busy = 0;
        for (const LibrarySkill& skill : store->skills().value_or(QList<LibrarySkill>())) {
            busy += store->isLibraryItemBusy(QuelmSettingsStore::LibraryKind::Skills, skill.id) ? 1 : 0;
        }
        for (const LibrarySubagent& agent : store->subagents().value_or(QList<LibrarySubagent>())) {
            busy += store->isLibraryItemBusy(QuelmSettingsStore::LibraryKind::Subagents, agent.id) ? 1 : 0;
        }
        line(QStringLiteral("libraryBusy ") + QString::number(busy));
    });
    connect(m_state.marketplace(), &MarketplaceStore::busyChanged, this, [this] {
        line(QStringLiteral("marketplaceBusy ") + QString::number(m_state.marketplace()->busy().size()));
    });
    // Which named control has the keyboard focus, so a test can walk the screens with Tab.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            // "none" when nothing has the keyboard, "-" for a control without a name.
            const QString name = now ? now->objectName() : QStringLiteral("none");
            line(QStringLiteral("focus ") + (name.isEmpty() ? QStringLiteral("-") : name));
            // Whether the control is on screen once the window has handled the change (a list
            // scrolls it in): a focus ring out of view is a keyboard lost to the user.
            if (now && !name.isEmpty()) {
                QTimer::singleShot(0, this, [this, control = QPointer<QWidget>(now)] {
                    if (control) {
                        reportFocusInView(control, true);
                    }
                });
            }
        });
    }
    line(QStringLiteral("authStatus ") + kindName(m_state.session()->authStatus().kind));
}

void StateTrace::watch(ContentView* view, const QString& window) {
    connect(view, &ContentView::pageChanged, this, [this, window](ContentView::Page page) {
        line(window + QStringLiteral(" page ") + ContentView::pageName(page));
    });
    line(window + QStringLiteral(" page ") + ContentView::pageName(view->page()));
    if (m_views.isEmpty()) {
        // Paint events go to each widget, not to the window: only the application sees them all.
        qApp->installEventFilter(this);
    }
    m_views.insert(window, view);
}

bool StateTrace::eventFilter(QObject* watched, QEvent* event) {
    // Tab, once the window has handled it: a test walking the controls with Tab then knows that
    // the focus line before this one is its key's, whatever a screen moved on its own meanwhile.
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            QTimer::singleShot(0, this, [this] { line(QStringLiteral("handled Tab")); });
        }
    }
    // A note under a long list may be shown below the visible part of its screen, unpainted.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        reportNote(static_cast<QWidget*>(watched));
        reportPopup(static_cast<QWidget*>(watched));
        reportSections(static_cast<QWidget*>(watched));
    }
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        // The focused control may leave the view without losing the keyboard (a list scrolled
        // under it): said again whenever that changes, once the window is painted.
        if (!m_focusCheckPending) {
            m_focusCheckPending = true;
            QTimer::singleShot(0, this, [this] {
                m_focusCheckPending = false;
                if (QWidget* focused = QApplication::focusWidget(); focused && !focused->objectName().isEmpty()) {
                    reportFocusInView(focused, false);
                }
            });
        }
        reportButton(static_cast<QWidget*>(watched));
        reportText(static_cast<QWidget*>(watched));
        reportVersions(static_cast<QWidget*>(watched));
        reportRow(static_cast<QWidget*>(watched));
        reportVideoArea(static_cast<QWidget*>(watched));
        reportBanner(static_cast<QWidget*>(watched));
        const auto* widget = static_cast<QWidget*>(watched);
        for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
            const ContentView* view = it.value();
            // Only the page counts, as it is when painted: the menu bar may be painted on its own,
            // and the page may change before the report.
            if (view && (view == widget || view->isAncestorOf(widget))) {
                if (m_paintedNow.isEmpty()) {
                    // Reported on the next turn, so that the whole window has been painted by then.
                    QTimer::singleShot(0, this, &StateTrace::reportPainted);
                }
                m_paintedNow.insert(it.key(), ContentView::pageName(view->page()) +
                                                  QStringLiteral(" messages ") +
                                                  QString::number(m_state.messages().size()));
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void StateTrace::reportFocusInView(QWidget* control, bool always) {
    const QString text = QStringLiteral("focusInView %1 %2")
                             .arg(control->objectName(), focusShown(control) ? QStringLiteral("yes")
                                                                              : QStringLiteral("no"));
    if (always || text != m_focusInView) {
        m_focusInView = text;
        line(text);
    }
}

bool StateTrace::focusShown(const QWidget* control) {
    if (!control->isVisible() || control->visibleRegion().isEmpty()) {
        return false;
    }
    // What the control's ancestors leave in view of it, in its own coordinates. A sliver at the
    // edge of a list is not a control in view: it counts only as cut where it is larger than
    // the area that shows it.
    QRect area(-0x1fffffff, -0x1fffffff, 0x3fffffff, 0x3fffffff);
    QPoint offset;
    for (const QWidget* w = control; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        offset -= w->pos();
        area &= QRect(offset, w->parentWidget()->size());
    }
    const QRect shown = area & control->rect();
    if (shown.width() < qMin(control->width(), area.width()) ||
        shown.height() < qMin(control->height(), area.height())) {
        return false;
    }
    // A list has the keyboard on its current row: that row is what must show, and not under
    // the history's pinned group label.
    const auto* view = qobject_cast<const QAbstractItemView*>(control);
    if (!view || !view->currentIndex().isValid()) {
        return true;
    }
    const QRect row = view->visualRect(view->currentIndex());
    QRect rows = view->viewport()->rect();
    if (const auto* history = qobject_cast<const HistoryListView*>(view); history && history->pinnedRect().isValid()) {
        rows.setTop(history->pinnedRect().bottom() + 1);
    }
    const bool across = row.left() < rows.right() && row.right() > rows.left();
    const bool down = row.height() > rows.height() ? row.intersects(rows)
                                                   : row.top() >= rows.top() && row.bottom() <= rows.bottom();
    return across && down;
}

void StateTrace::reportPopup(QWidget* widget) {
    // Menus and confirmations a test answers from the keyboard once they are up, and tooltips
    // with the text they show a reader (the text of their rich document when they are rich).
    static const QStringList popups{QStringLiteral("rowMenu"), QStringLiteral("deleteConfirmation"),
                                    QStringLiteral("modelPickerMenu")};
    if (popups.contains(widget->objectName())) {
        line(QStringLiteral("shown ") + widget->objectName());
    } else if (widget->objectName() == QLatin1String("qtooltip_label")) {
        if (const auto* label = qobject_cast<QLabel*>(widget)) {
            QString shown = label->text();
            if (label->textFormat() == Qt::RichText ||
                (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown))) {
                QTextDocument document;
                document.setHtml(shown);
                shown = document.toPlainText();
            }
            line(QStringLiteral("tooltip ") + shown.simplified());
        }
    }
}

void StateTrace::reportButton(QWidget* widget) {
    // A paint comes after every layout and animation step, so the last line for a button says
    // where it is once the window has settled. The quick-ask panel's sign-in note is reported
    // the same way: painted, it is on screen.
    static const QStringList pressed{QStringLiteral("signInButton"),
                                     QStringLiteral("retryButton"),
                                     QStringLiteral("tryAgainButton"),
                                     QStringLiteral("cancelSignInButton"),
                                     QStringLiteral("modelPicker"),
                                     QStringLiteral("promptSuggestionChip"),
                                     QStringLiteral("sectionRow_quelmSettings"),
                                     QStringLiteral("sectionRow_integrations"),
                                     QStringLiteral("sectionRow_marketplace"),
                                     QStringLiteral("quickAskSignInNote"),
                                     QStringLiteral("branchCounter")};
    if (!pressed.contains(widget->objectName())) {
        return;
    }
    const QPoint centre = widget->mapTo(widget->window(), widget->rect().center());
    const auto known = m_buttonPlaces.constFind(widget->objectName());
    if (known == m_buttonPlaces.cend() || *known != centre) {
        m_buttonPlaces.insert(widget->objectName(), centre);
        line(QStringLiteral("button %1 %2 %3").arg(widget->objectName()).arg(centre.x()).arg(centre.y()));
    }
}

void StateTrace::reportText(QWidget* widget) {
    // The quick-ask panel's questions, each text once as it is first painted: what the panel
    // shows of a question, not what the transcript holds.
    if (widget->objectName() != QLatin1String("quickAskQuestion")) {
        return;
    }
    const auto* label = qobject_cast<QLabel*>(widget);
    if (!label || m_paintedTexts.contains(label->text())) {
        return;
    }
    m_paintedTexts.insert(label->text());
    line(QStringLiteral("text quickAskQuestion ") + label->text().simplified());
}

void StateTrace::reportVersions(QWidget* widget) {
    // A question's version switcher as painted, and the part of the screen its list shows, both
    // on the screen: a test compares them with what the display really holds there. Reported
    // from the counter, which draws whenever the switcher does.
    if (widget->objectName() != QLatin1String("branchCounter")) {
        return;
    }
    const QWidget* switcher = widget->parentWidget();
    const QWidget* list = switcher;
    while (list && !(list->objectName() == QLatin1String("messageList") &&
                     qobject_cast<const QAbstractScrollArea*>(list))) {
        list = list->parentWidget();
    }
    if (!switcher || !list) {
        return;
    }
    const QWidget* viewport = static_cast<const QAbstractScrollArea*>(list)->viewport();
    const QRect place(switcher->mapToGlobal(QPoint(0, 0)), switcher->size());
    const QRect shown(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    const QString text = QStringLiteral("area %1 %2 %3 %4 %5 in %6 %7 %8 %9 %10")
                             .arg(switcher->objectName())
                             .arg(place.x())
                             .arg(place.y())
                             .arg(place.width())
                             .arg(place.height())
                             .arg(list->objectName())
                             .arg(shown.x())
                             .arg(shown.y())
                             .arg(shown.width())
                             .arg(shown.height());
    if (text != m_versionsArea) {
        m_versionsArea = text;
        line(text);
    }
}

void StateTrace::reportRow(QWidget* viewport) {
    // The controls of these rows are painted by their delegates: a test finds them from the row.
    static const QStringList lists{QStringLiteral("libraryList"), QStringLiteral("marketplaceList"),
                                   QStringLiteral("auditList"), QStringLiteral("historyList")};
    // Rows of several kinds and sizes: each one wholly shown, by its text.
    static const QStringList itemLists{QStringLiteral("membersList"), QStringLiteral("adminOverviewList"),
                                       QStringLiteral("adminWorkspacesList")};
    auto* view = qobject_cast<QAbstractItemView*>(viewport->parentWidget());
    if (!view || view->viewport() != viewport || !view->model()) {
        return;
    }
    reportRowCount(view);
    if (view->model()->rowCount() == 0) {
        return;
    }
    if (itemLists.contains(view->objectName())) {
        reportItems(view);
        return;
    }
    if (!lists.contains(view->objectName())) {
        return;
    }
    const QRect row = view->visualRect(view->model()->index(0, 0));
    const QRect place(viewport->mapTo(viewport->window(), row.topLeft()), row.size());
    const auto known = m_rowPlaces.constFind(view->objectName());
    if (known == m_rowPlaces.cend() || *known != place) {
        m_rowPlaces.insert(view->objectName(), place);
        line(QStringLiteral("row %1 %2 %3 %4 %5")
                 .arg(view->objectName())
                 .arg(place.x())
                 .arg(place.y())
                 .arg(place.width())
                 .arg(place.height()));
    }
}

void StateTrace::reportItems(QAbstractItemView* view) {
    const QWidget* viewport = view->viewport();
    // From the first row shown: a list may hold thousands.
    const QModelIndex top = view->indexAt(QPoint(1, 1));
    for (int row = top.isValid() ? top.row() : 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        // A row counts when it is shown from top to bottom; sideways, only the part within the list.
        const QRect rect =
            view->visualRect(index).intersected(QRect(0, -0x3fffffff, viewport->width(), 0x7fffffff));
        if (rect.top() >= viewport->height()) {
            break;
        }
        if (rect.isEmpty() || rect.top() < 0 || rect.bottom() >= viewport->height()) {
            continue;
        }
        const QString text = index.data().toString();
        const QRect place(viewport->mapTo(viewport->window(), rect.topLeft()), rect.size());
        const QString key = view->objectName() + QLatin1Char(' ') + text;
        const auto known = m_rowPlaces.constFind(key);
        if (known == m_rowPlaces.cend() || *known != place) {
            m_rowPlaces.insert(key, place);
            line(QStringLiteral("item %1 %2 %3 %4 %5")
                     .arg(key)
                     .arg(place.x())
                     .arg(place.y())
                     .arg(place.width())
                     .arg(place.height()));
        }
    }
}

void StateTrace::reportRowCount(QAbstractItemView* view) {
    if (view->objectName().isEmpty()) {
        return;
    }
    const int count = view->model()->rowCount();
    const auto known = m_rowCounts.constFind(view->objectName());
    if (known == m_rowCounts.cend() || *known != count) {
        m_rowCounts.insert(view->objectName(), count);
        line(QStringLiteral("rows %1 %2").arg(view->objectName()).arg(count));
    }
}

void StateTrace::reportNote(QWidget* widget) {
    // Notes that say a list shows only its first rows, once per note.
    static const QStringList notes{QStringLiteral("membershipsLimitNote")};
    if (widget != m_lastNote && notes.contains(widget->objectName())) {
        m_lastNote = widget;
        line(QStringLiteral("shown ") + widget->objectName());
    }
}

void StateTrace::reportBanner(QWidget* widget) {
    // The chat's error banner as drawn: whether it offers Retry or is a note without it.
    if (widget->objectName() != QLatin1String("errorBanner")) {
        return;
    }
    const auto* retry = widget->findChild<QWidget*>(QStringLiteral("retryButton"));
    const QString text = QStringLiteral("banner ") +
                         (retry && retry->isVisible() ? QStringLiteral("retry") : QStringLiteral("note"));
    if (text != m_banner) {
        m_banner = text;
        line(text);
    }
}

void StateTrace::reportVideoArea(QWidget* widget) {
    // An answer's video area as drawn, on the screen, and whether the player or its placeholder
    // fills it: either of the two is painted whenever the area is.
    const QString name = widget->objectName();
    if (name != QLatin1String("videoPlaceholder") && name != QLatin1String("videoOutput")) {
        return;
    }
    const QWidget* area = widget->parentWidget();
    if (!area || area->objectName() != QLatin1String("videoArea")) {
        return;
    }
    const auto* output = area->findChild<QWidget*>(QStringLiteral("videoOutput"), Qt::FindDirectChildrenOnly);
    const QPoint origin = area->mapToGlobal(QPoint(0, 0));
    const QString text =
        QStringLiteral("videoArea %1 %2 %3 %4 %5")
            .arg(output && output->isVisible() ? QStringLiteral("player") : QStringLiteral("placeholder"))
            .arg(origin.x())
            .arg(origin.y())
            .arg(area->width())
            .arg(area->height());
    if (text != m_videoArea) {
        m_videoArea = text;
        line(text);
    }
}

void StateTrace::reportPainted() {
    const QHash<QString, QString> windows = std::exchange(m_paintedNow, {});
    for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
        const QString& window = it.key();
        const QString& painted = it.value();
        if (m_painted.value(window) != painted) {
            m_painted.insert(window, painted);
            line(window + QStringLiteral(" painted ") + painted);
        }
        reportBuilding(window);
    }
}

void StateTrace::reportBuilding(const QString& window) {
    // Long answers are built and laid out a share per turn, out of sight until whole: a window
    // painted while one still is was not held up by it. The views are found by class name, as
    // the chat's widgets are no part of the shell.
    const ContentView* view = m_views.value(window);
    if (!view) {
        return;
    }
    int building = 0;
    for (const QWidget* widget : view->findChildren<QWidget*>()) {
        if (widget->inherits("quelm::MarkdownView") && widget->property("settling").toBool()) {
            ++building;
        }
    }
    if (m_building.value(window, -1) != building) {
        m_building.insert(window, building);
        line(window + QStringLiteral(" building ") + QString::number(building));
    }
}

void StateTrace::reportSections(QWidget* widget) {
    auto* row = qobject_cast<SidebarSectionRow*>(widget);
    if (!row || !row->parentWidget()) {
        return;
    }
    // On the next turn, once the sidebar has made all its rows again.
    QTimer::singleShot(0, this, [this, footer = QPointer<QWidget>(row->parentWidget())] {
        if (!footer) {
            return;
        }
        QStringList names;
        for (const SidebarSectionRow* r : footer->findChildren<SidebarSectionRow*>(Qt::FindDirectChildrenOnly)) {
            names.append(AppState::rawValue(r->section()));
        }
        const QString sections = names.join(QLatin1Char(' '));
        if (sections != m_sections) {
            m_sections = sections;
            line(QStringLiteral("sections ") + sections);
        }
    });
}

void StateTrace::line(const QString& text) {
    const QByteArray bytes = QStringLiteral("[StateTrace] %1\n").arg(text).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace quelm
