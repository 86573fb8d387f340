#include "ui/ColourEmojiFont.h"
#include "ui/Style.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace quelm;

// Emoji drawn with the application's font come from the colour emoji font, also those the
// interface font has black-and-white glyphs of its own for; the text around them, digits and
// signs included, looks exactly as it does without it.
class TestColourEmoji : public QObject {
    Q_OBJECT
    QFont m_interface;
    QTemporaryDir m_cache;

    static QImage draw(const QString& text, const QFont& font) {
        QImage image(420, 80, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(image.rect(), Qt::AlignCenter, text);
        return image;
    }

    // Pixels whose channels differ widely: neither black, white nor grey.
    static int colouredPixels(const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const int spread =
                    std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
                count += spread > 80 ? 1 : 0;
            }
        }
        return count;
    }

private slots:
    void initTestCase() {
        m_interface = Style::font(32);
        // What the program does as it starts: the first start cuts the faces into the cache
        // folder, the later ones register them from there.
        QVERIFY(m_cache.isValid());
        if (ColourEmojiFont::prepare(m_cache.path()).files.isEmpty()) {
            QSKIP("needs the colour emoji font (scripts/setup installs it)");
        }
        const ColourEmojiFont::Faces faces = ColourEmojiFont::prepare(m_cache.path());
        QVERIFY(faces.faces.isEmpty());
        QVERIFY(ColourEmojiFont::install(faces));
    }

    void emojiInColour_data() {
        QTest::addColumn<QString>("text");
        // The first two the usual interface font draws in black and white of its own.
        QTest::newRow("grinning face") << QStringLiteral("\U0001F600");
        QTest::newRow("red heart, emoji style") << QStringLiteral("\u2764\uFE0F");
        QTest::newRow("party popper") << QStringLiteral("\U0001F389");
        QTest::newRow("amid text") << QStringLiteral("Done \U0001F600 now");
    }
    void emojiInColour() {
        QFETCH(QString, text);
        for (const QFont& font : {Style::font(32), Style::font(32, QFont::Bold), Style::roundedFont(32)}) {
            const int coloured = colouredPixels(draw(text, font));
            QVERIFY2(coloured > 100, qPrintable(QStringLiteral("%1 coloured pixels with %2")
                                                    .arg(coloured)
                                                    .arg(font.families().join(QLatin1Char(',')))));
        }
    }

    // The colour font also has glyphs for these (the bases of its keycaps, signs); they stay text.
    void textUnchanged_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("digits") << QStringLiteral("0123456789");
        QTest::newRow("hash, star and spaces") << QStringLiteral("# * a b");
        QTest::newRow("signs") << QStringLiteral("\u00A9 \u00AE \u2122 \u2194 \u203C");
    }
    void textUnchanged() {
        QFETCH(QString, text);
        QCOMPARE(draw(text, Style::font(32)), draw(text, m_interface));
    }

    // The faces are cut once and found in the cache folder by the font files they came from;
    // a cache whose record of those files does not match them, or that lacks a face, is cut
    // again. A cached face is marked to tell a found face from a new cut.
    void cacheFollowsTheFontFiles_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("cutAgain");
        QTest::newRow("nothing changed") << QString() << false;
        QTest::newRow("a face's size") << QStringLiteral("face size") << true;
        QTest::newRow("a face's time of change") << QStringLiteral("face time") << true;
        QTest::newRow("a face's path") << QStringLiteral("face path") << true;
        QTest::newRow("the colour font's time of change") << QStringLiteral("colour time") << true;
        QTest::newRow("the colour font's path") << QStringLiteral("colour path") << true;
        QTest::newRow("an earlier way of cutting") << QStringLiteral("format") << true;
        QTest::newRow("a kept face gone") << QStringLiteral("face gone") << true;
        QTest::newRow("no index") << QStringLiteral("index gone") << true;
    }
    void cacheFollowsTheFontFiles() {
        QFETCH(QString, change);
        QFETCH(bool, cutAgain);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const ColourEmojiFont::Faces first = ColourEmojiFont::prepare(folder.path());
        QVERIFY(!first.files.isEmpty());
        QVERIFY(first.faces.isEmpty());
        const QByteArray marker("not a font");
        const QString marked = first.files.constFirst();
        QVERIFY(overwrite(marked, marker));

        // The index: the way of cutting, the family, then the colour font's file and each face's
        // file (path, size, time of change, by tabs), then the kept faces' names.
        const QString indexPath = folder.filePath(QStringLiteral("faces"));
        QFile index(indexPath);
        QVERIFY(index.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = index.readAll().split('\n');
        index.close();
        QVERIFY(lines.size() > 4);
        for (const int line : {2, 3}) {
            const QList<QByteArray> fields = lines[line].split('\t');
            QCOMPARE(fields.size(), 3);
            const QFileInfo file(QString::fromUtf8(fields[0]));
            QVERIFY(file.isFile());
            QCOMPARE(fields[1].toLongLong(), file.size());
            QCOMPARE(fields[2].toLongLong(), file.lastModified().toMSecsSinceEpoch());
        }
        const auto changeField = [&lines](int line, int field) {
            QList<QByteArray> fields = lines[line].split('\t');
            fields[field] += '1';
            lines[line] = fields.join('\t');
        };
        if (change == QLatin1String("face size")) {
            changeField(3, 1);
        } else if (change == QLatin1String("face time")) {
            changeField(3, 2);
        } else if (change == QLatin1String("face path")) {
            changeField(3, 0);
        } else if (change == QLatin1String("colour time")) {
            changeField(2, 2);
        } else if (change == QLatin1String("colour path")) {
            changeField(2, 0);
        } else if (change == QLatin1String("format")) {
            lines[0] = "format 0";
        }
        QVERIFY(overwrite(indexPath, lines.join('\n')));
        if (change == QLatin1String("face gone")) {
            QVERIFY(QFile::remove(first.files.constLast()));
        } else if (change == QLatin1String("index gone")) {
            QVERIFY(QFile::remove(indexPath));
        }

        // A face of earlier font files goes once the faces are cut again.
        const QString earlier = folder.filePath(QStringLiteral("0123456789abcdef-0.ttf"));
        QVERIFY(overwrite(earlier, marker));

        const ColourEmojiFont::Faces second = ColourEmojiFont::prepare(folder.path());
        QCOMPARE(second.files, first.files);
        QVERIFY(second.faces.isEmpty());
        QFile face(marked);
        QVERIFY(face.open(QIODevice::ReadOnly));
        QCOMPARE(face.readAll() == marker, !cutAgain);
        QCOMPARE(QFile::exists(earlier), !cutAgain);
        if (cutAgain) {
            // And found from then on.
            QVERIFY(overwrite(marked, marker));
            QCOMPARE(ColourEmojiFont::prepare(folder.path()).files, first.files);
            QFile again(marked);
            QVERIFY(again.open(QIODevice::ReadOnly));
            QCOMPARE(again.readAll(), marker);
        }
    }

private:
    static bool overwrite(const QString& path, const QByteArray& contents) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
    }
};

QTEST_MAIN(TestColourEmoji)
#include "tst_colouremoji.moc"
