#include "shell/StateTrace.h"

#include "appstate/AppState.h"
#include "shell/ContentView.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace quelm {

namespace {

QString kindName(AppState::AuthStatus::Kind kind) {
    switch (kind) {
    case AppState::AuthStatus::Kind::Bootstrapping:
        return QStringLiteral("bootstrapping");
    case AppState::AuthStatus::Kind::LoggedOut:
        return QStringLiteral("loggedOut");
    case AppState::AuthStatus::Kind::Authenticating:
        return QStringLiteral("authenticating");
    case AppState::AuthStatus::Kind::LoggedIn:
        return QStringLiteral("loggedIn");
    case AppState::AuthStatus::Kind::Error:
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
    connect(&m_state, &AppState::authStatusChanged, this, [this] {
        line(QStringLiteral("authStatus ") + kindName(m_state.authStatus().kind));
        if (m_state.authStatus().kind == AppState::AuthStatus::Kind::Error) {
            line(QStringLiteral("authError ") + m_state.authStatus().message);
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
    connect(&m_state, &AppState::selectedSectionChanged, this,
            [this] { line(QStringLiteral("section ") + AppState::rawValue(m_state.selectedSection())); });
    connect(&m_state, &AppState::messageAppended, this, [this](int index) {
        const ChatMessage& message = m_state.messages().at(index);
        if (message.role == ChatMessage::Role::User) {
            line(QStringLiteral("appended user ") + message.text());
        }
    });
    line(QStringLiteral("authStatus ") + kindName(m_state.authStatus().kind));
    qApp->installEventFilter(this);
}

bool StateTrace::eventFilter(QObject* watched, QEvent* event) {
    // A paint comes after every layout and animation step, so the last line for a button says
    // where it is once the window has settled.
    if (event->type() == QEvent::Paint) {
        static const QStringList pressed{QStringLiteral("retryButton"), QStringLiteral("tryAgainButton")};
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && pressed.contains(widget->objectName())) {
            const QPoint centre = widget->mapTo(widget->window(), widget->rect().center());
            const auto known = m_buttonPlaces.constFind(widget->objectName());
            if (known == m_buttonPlaces.cend() || *known != centre) {
                m_buttonPlaces.insert(widget->objectName(), centre);
                line(QStringLiteral("button %1 %2 %3")
                         .arg(widget->objectName())
                         .arg(centre.x())
                         .arg(centre.y()));
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void StateTrace::watch(ContentView* view, const QString& window) {
    connect(view, &ContentView::pageChanged, this, [this, window](ContentView::Page page) {
        line(window + QStringLiteral(" page ") + ContentView::pageName(page));
    });
    line(window + QStringLiteral(" page ") + ContentView::pageName(view->page()));
}

void StateTrace::line(const QString& text) {
    const QByteArray bytes = QStringLiteral("[StateTrace] %1\n").arg(text).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace quelm
