#pragma once

#include <QList>
#include <QString>

class QLabel;
class QWidget;

namespace quelm::test {

// Whether any process opens a file, through inotify: a file a text from the service points at
// (an image in markup) must never be read, by this process or by the app under test.
class FileOpenWatch {
public:
    explicit FileOpenWatch(const QString& path);
    ~FileOpenWatch();
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;

    bool isWatching() const { return m_fd >= 0 && m_watch >= 0; }
    // True once the file has been opened since the watch began. Opens made before the call
    // returns are seen: the kernel queues them as they happen.
    bool opened();

private:
    int m_fd = -1;
    int m_watch = -1;
    bool m_opened = false;
};

// Markup a service could send in any text, with the file it points at: an image to load, a
// link to open, formatting to apply. Shown as text, each keeps every one of its characters.
struct Markup {
    QString name;
    QString text;
};
QList<Markup> hostileMarkup(const QString& imagePath);

// A small image that a markup `<img>` could show, written at path; false if it was not.
bool writeImage(const QString& path);

// What a label shows a reader: its text as written when it is plain, or the text of the rich
// document it builds from its markup.
QString shownText(const QLabel* label);
// What a button or menu item shows for its text: "&&" as "&", a single "&" as the mnemonic's
// underline, which is not a character.
QString shownButtonText(const QString& text);
// What a tooltip shows for the text a widget was given, read the way QToolTip reads it.
QString shownToolTip(const QString& toolTip);
// The tooltip on screen, or none; its label is what the user reads.
QLabel* visibleToolTip();
// Shows the widget's own tooltip where QToolTip would, and returns its label once it is up.
QLabel* showToolTip(QWidget* widget, const QString& toolTip);

} // namespace quelm::test
