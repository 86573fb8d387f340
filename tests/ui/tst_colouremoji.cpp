#include "ui/ColourEmojiFont.h"
#include "ui/Style.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace quelm;

// Emoji drawn with the application's font come from the colour emoji font, also those the
// interface font has black-and-white glyphs of its own for; the text around them, digits and
// signs included, looks exactly as it does without it.
class TestColourEmoji : public QObject {
    Q_OBJECT
    QFont m_interface;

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
        // What the program does as it starts.
        const ColourEmojiFont::Faces faces = ColourEmojiFont::prepare();
        if (faces.faces.isEmpty()) {
            QSKIP("needs the colour emoji font (scripts/setup installs it)");
        }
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
};

QTEST_MAIN(TestColourEmoji)
#include "tst_colouremoji.moc"
