#pragma once

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>

class QAbstractItemView;
class QWidget;

namespace quelm {

class AppState;
class ContentView;

// For end-to-end tests of the real binary: with QUELM_TRACE_STATE set, prints the sign-in
// state's case, the draft, the current workspace, the focused control and the page each
// window shows, one line each on standard output ("[StateTrace] …"). Off otherwise. Errors
// are printed as the user reads them, so a scan of this output for secrets also covers what
// the screen shows. The buttons a test presses report where they are drawn, in their
// window's coordinates, and so do the first rows of the lists whose rows draw their own
// controls (the rows there are all one size), or each shown row with its text where they are not.
// Also what each watched window has painted: the page and how many messages are open, once
// per change, after the paint that first showed it (the start-up benchmark times these), and
// how many rows each named list held when it was painted, once per change, and the note of a
// list that shows only its first rows when it is shown. Row menus and confirmations say when
// they are up, tooltips what they show. An answer's video area says its drawn size and whether
// the player or the placeholder fills it. A question's version switcher says where it is drawn
// and what part of the screen its list shows; the quick-ask panel's questions, the text each shows;
// the chat's error banner, whether it offers Retry. The sidebar's section rows, in order, whenever
// they change; the command key of each section.
class StateTrace : public QObject {
    Q_OBJECT
public:
    static bool enabled();

    explicit StateTrace(AppState& state, QObject* parent = nullptr);
    void watch(ContentView* view, const QString& window);
    void line(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // "focusInView <name> yes|no" for the focused control; `always` after a focus change, else
    // only when it differs from the last said.
    void reportFocusInView(QWidget* control, bool always);
    // The control is wholly shown (cut only where larger than what shows it), and for a list,
    // its current row too.
    static bool focusShown(const QWidget* control);
    void reportPainted();
    void reportBuilding(const QString& window);
    void reportPopup(QWidget* widget);
    void reportButton(QWidget* widget);
    void reportText(QWidget* widget);
    void reportVersions(QWidget* widget);
    void reportRow(QWidget* viewport);
    void reportItems(QAbstractItemView* view);
    void reportRowCount(QAbstractItemView* view);
    void reportNote(QWidget* widget);
    void reportVideoArea(QWidget* widget);
    void reportBanner(QWidget* widget);
    void reportSections(QWidget* widget);

    AppState& m_state;
    QString m_workspace;
    QHash<QString, QPoint> m_buttonPlaces;
    QSet<QString> m_paintedTexts;
    QHash<QString, QRect> m_rowPlaces;
    QHash<QString, int> m_rowCounts;
    QPointer<QWidget> m_lastNote;
    QString m_videoArea;
    QString m_sections;
    QString m_versionsArea;
    QString m_banner;
    QString m_focusInView;
    bool m_focusCheckPending = false;
    // Watched windows by name; the painted state each last reported.
    QHash<QString, QPointer<ContentView>> m_views;
    QHash<QString, QString> m_painted;
    QHash<QString, QString> m_paintedNow; // window → page and message count when painted
    QHash<QString, int> m_building;       // window → answers built out of sight when painted
};

} // namespace quelm
