// Text from the service or the user in every place that shows it outside a list row: dialogs,
// banners, tooltips and buttons show it as written. Markup in it loads no file, makes no link
// and formats nothing; an "&" marks no mnemonic.
#include "support/AppStateHarness.h"
#include "chat/ErrorBanner.h"
#include "chat/PromptSuggestionChip.h"
#include "markdown/MarkdownTextView.h"
#include "markdown/MarkdownView.h"
#include "media/MediaLoader.h"
#include "shell/ErrorView.h"
#include "shell/ScreenRegistry.h"
#include "shell/mainwindow/SidebarNav.h"
#include "support/ScreenTestSetup.h"
#include "support/UntrustedText.h"
#include "ui/ActionErrorRow.h"
#include "ui/AsyncContentView.h"
#include "ui/PlainText.h"
#include "ui/SymbolLabel.h"

#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <memory>

using namespace quelm;
using namespace quelm::test;

namespace {

// Each value is one spot that shows untrusted text; the banner pair and the answer-link pair share
// their setup in show().
enum class Place {
    DeleteConfirmation,
    ErrorBannerText,
    ErrorBannerToolTip,
    SuggestionToolTip,
    AnswerLinkTitle,
    AnswerLinkAddress,
};

QString placeName(Place place) {
    switch (place) {
    case Place::DeleteConfirmation:
        return QStringLiteral("delete confirmation");
    case Place::ErrorBannerText:
        return QStringLiteral("error banner");
    case Place::ErrorBannerToolTip:
        return QStringLiteral("error banner tooltip");
    case Place::SuggestionToolTip:
        return QStringLiteral("suggestion tooltip");
    case Place::AnswerLinkTitle:
        return QStringLiteral("answer link title");
    case Place::AnswerLinkAddress:
        return QStringLiteral("answer link address");
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

// The text as character references, which Markdown reads back into the characters: a link
// address can carry markup no other way.
QString asReferences(const QString& text) {
    QString out;
    for (const QChar c : text) {
        // Only these six characters are replaced by decimal references, for example "<" becomes
        // "&#60;" and a space "&#32;". Replacing the space keeps an address in one Markdown link
        // destination.
        if (QStringLiteral("<>&\"' ").contains(c)) {
            out += QStringLiteral("&#%1;").arg(c.unicode());
        } else {
            out += c;
        }
    }
    return out;
}

ConversationSummary titled(const QString& title) {
    ConversationSummary summary;
    // A fixed id, so the summary looks like a real conversation; only the title carries the test
    // text.
    summary.id = QStringLiteral("c0d1e2f3-0001-4a5b-9c6d-7e8f90a1b2c3");
    summary.title = title;
    return summary;
}

enum class ErrorPlace { Screen, App, Action, Callout };

// A megabyte of error page, words and all.
QString errorPage() {
    QString page = QStringLiteral("Request failed (HTTP 502): <html><body>");
    // The phrase is 27 characters and is appended until the page holds at least 1024 * 1024 =
    // 1048576, so it overshoots by at most 26. Its spaces give word wrap places to break.
    while (page.size() < 1024 * 1024) {
        page += QStringLiteral("upstream gateway timed out ");
    }
    return page;
}

// A factory that ignores the state; the delete confirmation only needs some screen registered for
// the Chat section.
QWidget* blankScreen(AppState&, QWidget* parent) {
    return new QWidget(parent);
}

} // namespace

class TestUntrustedText : public QObject {
    Q_OBJECT
    QTemporaryDir m_settings;
    // Holds the decoy image that the hostile markup points at; FileOpenWatch reports whether
    // showing the text opened it.
    QTemporaryDir m_files;
    // The MarkdownView in the answer-link cases is built on this loader.
    MediaLoader m_media;
    Session m_session;
    std::unique_ptr<AppState> m_state;
    // What a case built, torn down before the next.
    std::vector<std::unique_ptr<QWidget>> m_widgets;

    QString imagePath() const { return m_files.filePath(QStringLiteral("decoy.png")); }

    void signIn() {
        m_state = m_session.makeState();
        bootstrapSignedIn(m_session, *m_state);
    }

    // Moves the widget into m_widgets, so cleanup destroys it, and hands back a plain pointer for
    // the case to use.
    template <typename W> W* keep(std::unique_ptr<W> widget) {
        W* raw = widget.get();
        m_widgets.push_back(std::move(widget));
        return raw;
    }

    // Puts the text where the place shows it and returns the labels the user reads it in, the
    // tooltip's among them.
    QList<QLabel*> show(Place place, const QString& text) {
        switch (place) {
        case Place::DeleteConfirmation: {
            signIn();
            // Static, so it outlives every sidebar built from it across cases.
            static ScreenRegistry screens;
            screens.add(AppState::Section::Chat, blankScreen);
            auto* sidebar = keep(std::make_unique<SidebarNav>(*m_state, screens));
            sidebar->resize(240, 600);
            sidebar->show();
            sidebar->requestDelete(titled(text));
            QMessageBox* box = sidebar->deleteConfirmation();
            // An empty list here fails the case at the isEmpty check in shownAsWritten.
            if (!box || !QTest::qWaitForWindowExposed(box)) {
                return {};
            }
            // Rendering the box once lays out and paints its labels before the file-open check, so
            // any image the text would load has been asked for by then.
            box->grab();
            return box->findChildren<QLabel*>();
        }
        case Place::ErrorBannerText:
        case Place::ErrorBannerToolTip: {
            auto* banner = keep(std::make_unique<ErrorBanner>());
            banner->resize(500, 120);
            banner->setMessage(text);
            banner->show();
            banner->grab();
            // Found by object name. For the tooltip place, the label's own tooltip is shown and
            // the tooltip's label is returned instead.
            auto* label = banner->findChild<QLabel*>(QStringLiteral("errorMessage"));
            if (place == Place::ErrorBannerText) {
                return {label};
            }
            return {showToolTip(label, label->toolTip())};
        }
        case Place::SuggestionToolTip: {
            auto* chip = keep(std::make_unique<PromptSuggestionChip>());
            chip->setSuggestion(text);
            chip->show();
            return {showToolTip(chip, chip->toolTip())};
        }
        case Place::AnswerLinkTitle:
        case Place::AnswerLinkAddress: {
            auto* view = keep(std::make_unique<MarkdownView>(m_media));
            view->setMarkdown(
                place == Place::AnswerLinkTitle
                    ? QStringLiteral("[go](https://example.com/x \"%1\")").arg(asReferences(text))
                    : QStringLiteral("[go](https://example.com/%1)").arg(asReferences(text)));
            view->resize(400, 100);
            view->show();
            // The first rendered piece should be the text view holding the link; if the cast
            // yields null, the case fails on an empty list.
            auto* textView = qobject_cast<MarkdownTextView*>(view->pieceWidget(0, 0));
            if (!textView || !QTest::qWaitForWindowExposed(view)) {
                return {};
            }
            // Four pixels right of the centre of cursor position 0, over the start of the link
            // text "go", so the help event asks for that link's tooltip.
            const QPoint at = textView->cursorRect(0).center() + QPoint(4, 0);
            QHelpEvent help(QEvent::ToolTip, at, textView->mapToGlobal(at));
            QCoreApplication::sendEvent(textView, &help);
            // The tooltip appears asynchronously; after 5 seconds without one, a null entry fails
            // the case.
            return {QTest::qWaitFor([] { return visibleToolTip() != nullptr; }, 5000) ? visibleToolTip()
                                                                                      : nullptr};
        }
        }
        return {};
    }

private slots:
    void initTestCase() {
        QVERIFY(startScreenTests(m_settings));
        QVERIFY(m_files.isValid());
        // The decoy image is written once for all cases.
        QVERIFY(writeImage(imagePath()));
    }
    void init() { resetService(); }
    void cleanup() {
        QToolTip::hideText();
        // Widgets go before the state, since the sidebar was built on *m_state; hiding the tooltip
        // keeps a stale one from being found by the next case.
        m_widgets.clear();
        m_state.reset();
    }

    void shownAsWritten_data() {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("text");
        // Every place is crossed with every entry of hostileMarkup, one row each.
        for (Place place : {Place::DeleteConfirmation, Place::ErrorBannerText, Place::ErrorBannerToolTip,
                            Place::SuggestionToolTip, Place::AnswerLinkTitle, Place::AnswerLinkAddress}) {
            for (const Markup& markup : hostileMarkup(imagePath())) {
                QTest::addRow("%s: %s", qPrintable(placeName(place)), qPrintable(markup.name))
                    << place << markup.text;
            }
        }
    }
    void shownAsWritten() {
        QFETCH(Place, place);
        QFETCH(QString, text);
        // The watch starts before the text is shown, so a load during construction is caught too.
        FileOpenWatch watch(imagePath());
        QVERIFY(watch.isWatching());

        const QList<QLabel*> labels = show(place, text);
        QVERIFY(!labels.isEmpty());
        QVERIFY(!labels.contains(nullptr));
        // Checked before anything below reads the markup itself.
        QVERIFY2(!watch.opened(), "the image in the text was loaded");
        QString shown;
        for (const QLabel* label : labels) {
            // A label may open external links only when it shows plain text, where no link can be
            // formed.
            QVERIFY(!label->openExternalLinks() || label->textFormat() == Qt::PlainText);
            // Whitespace is collapsed per label and labels are joined by newlines, so the text
            // must appear whole inside one label.
            shown += shownText(label).simplified() + QLatin1Char('\n');
        }
        QVERIFY2(shown.contains(text), qPrintable(shown));
    }

    // Where an error's description is shown, only its start is laid out: a megabyte in a
    // word-wrapped label stalls the window for seconds.
    void longErrorLaidOutInPart_data() {
        QTest::addColumn<ErrorPlace>("place");
        QTest::newRow("screen that failed to load") << ErrorPlace::Screen;
        QTest::newRow("app error") << ErrorPlace::App;
        QTest::newRow("action error row") << ErrorPlace::Action;
        QTest::newRow("callout") << ErrorPlace::Callout;
    }
    void longErrorLaidOutInPart() {
        QFETCH(ErrorPlace, place);
        const QString error = errorPage();
        std::unique_ptr<QWidget> widget;
        QString objectName;
        switch (place) {
        case ErrorPlace::Screen: {
            AsyncContentView::State state;
            state.error = error;
            // A state holding an error makes the view show its unavailable description instead of
            // building the content.
            widget = std::make_unique<AsyncContentView>(state,
                                                        [](QWidget* parent) { return new QWidget(parent); });
            objectName = QStringLiteral("unavailableDescription");
            break;
        }
        case ErrorPlace::App:
            // No object name is set here, and findChildren with an empty name matches every QLabel
            // in the error view.
            widget = std::make_unique<ErrorView>(error);
            break;
        case ErrorPlace::Action:
            widget = std::make_unique<ActionErrorRow>(error);
            objectName = QStringLiteral("actionErrorText");
            break;
        case ErrorPlace::Callout:
            widget = std::make_unique<SymbolLabel>(QStringLiteral("exclamationmark.triangle"), error, Qt::red,
                                                   QFont());
            objectName = QStringLiteral("symbolLabelText");
            break;
        }
        widget->resize(500, 400);
        widget->show();
        qsizetype longest = 0;
        QString start;
        // The longest matching label is taken as the one holding the error; its first 40
        // characters must match the page's.
        for (const QLabel* label : widget->findChildren<QLabel*>(objectName)) {
            if (label->text().size() > longest) {
                longest = label->text().size();
                start = label->text().left(40);
            }
        }
        QCOMPARE(start, error.left(40));
        // Zero-width spaces may be added to let long words break.
        QVERIFY2(longest <= 2 * PlainText::kMaxShown, qPrintable(QString::number(longest)));
    }

    // The agent's suggestion is a button: its "&" must not give it an Alt shortcut (a mnemonic
    // presses the button at once; its click follows later).
    void suggestionMarksNoMnemonic() {
        QWidget window;
        // Owned by the window, which deletes it at the end of the case.
        auto* chip = new PromptSuggestionChip(&window);
        chip->setSuggestion(QStringLiteral("Q&A summary"));
        QSignalSpy pressed(chip, &QAbstractButton::pressed);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // If "&A" were read as a mnemonic, Alt+A would press the chip; a pressed count of zero
        // shows it was not. The accessible name keeps the "&" as written.
        QTest::keyClick(&window, Qt::Key_A, Qt::AltModifier);
        QCOMPARE(pressed.count(), 0);
        QCOMPARE(chip->accessibleName(), QStringLiteral("Q&A summary"));
    }
};

// The widgets under test need a QApplication, hence the full main.
QTEST_MAIN(TestUntrustedText)
#include "tst_untrustedtext.moc"
