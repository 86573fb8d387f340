// The painted rows of the marketplace and the library keep service text inside the lines the
// row has for it: a name, tagline or description with line breaks follows them up to the
// row's line limit, never stacking its lines in one line's rectangle. The rows are painted on
// a device that records where each piece of text lands.
#include "agentsettings/marketplace/MarketplaceItemDelegate.h"
#include "agentsettings/marketplace/MarketplaceModel.h"
#include "agentsettings/quelmsettings/LibraryDelegate.h"
#include "agentsettings/quelmsettings/LibraryModel.h"

#include <QApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>

#include <map>
#include <memory>

using namespace quelm;

namespace {

// Keeps the text the painter draws, by baseline; draws nothing else.
class TextRecorder : public QPaintEngine {
public:
    TextRecorder()
        : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        const QPointF at = painter()->transform().map(p);
        pieces[qRound(at.y())].emplace(at.x(), item.text());
    }

    // Baseline → the pieces on it from left to right.
    std::map<int, std::multimap<qreal, QString>> pieces;
};

class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable TextRecorder engine;

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return 600;
        case PdmHeight:
            return 400;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmWidthMM:
            return 600 * 254 / 960;
        case PdmHeightMM:
            return 400 * 254 / 960;
        default:
            return 0;
        }
    }
};

QString tenLines() {
    QStringList lines;
    for (int i = 1; i <= 10; ++i) {
        lines << QStringLiteral("Line %1").arg(i);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class TestRowTextLines : public QObject {
    Q_OBJECT

private slots:
    void linesOfServiceText_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");

        const QString ellipsis = QStringLiteral("\u2026");
        QTest::newRow("bundle: what it does of ten lines shows three")
            << "marketplace" << int(MarketplaceModel::WhatItDoesRole) << tenLines()
            << QStringList{"Line 1", "Line 2", "Line 3" + ellipsis};
        QTest::newRow("bundle: what it does with CR LF and a blank line")
            << "marketplace" << int(MarketplaceModel::WhatItDoesRole) << "Line one\r\n\r\nLine two"
            << QStringList{"Line one", "Line two"};
        QTest::newRow("bundle: tagline on its one line")
            << "marketplace" << int(MarketplaceModel::TaglineRole) << "Line one\nLine two"
            << QStringList{"Line one Line two"};
        QTest::newRow("bundle: name on its one line")
            << "marketplace" << int(Qt::DisplayRole) << "Line one\r\nLine two"
            << QStringList{"Line one Line two"};
        QTest::newRow("library: description of ten lines shows two")
            << "library" << int(LibraryModel::DescriptionRole) << tenLines()
            << QStringList{"Line 1", "Line 2" + ellipsis};
        QTest::newRow("library: description of one line")
            << "library" << int(LibraryModel::DescriptionRole) << "Line one" << QStringList{"Line one"};
        QTest::newRow("library: name on its one line")
            << "library" << int(Qt::DisplayRole) << QString("Line one\u2028Line two")
            << QStringList{"Line one Line two"};
    }

    void linesOfServiceText() {
        QFETCH(QString, row);
        QFETCH(int, role);
        QFETCH(QString, text);
        QFETCH(QStringList, lines);

        QStandardItemModel model;
        auto* item = new QStandardItem;
        // Every other text of the row says something without "Line" in it.
        item->setData(QStringLiteral("Name"), Qt::DisplayRole);
        item->setData(QStringLiteral("Tagline"), MarketplaceModel::TaglineRole);
        item->setData(QStringLiteral("Does things"), MarketplaceModel::WhatItDoesRole);
        item->setData(QStringLiteral("1.0"), MarketplaceModel::VersionRole);
        item->setData(QStringLiteral("Described"), LibraryModel::DescriptionRole);
        item->setData(text, role);
        model.appendRow(item);
        const QModelIndex index = model.index(0, 0);

        std::unique_ptr<QStyledItemDelegate> delegate;
        if (row == QLatin1String("marketplace")) {
            delegate = std::make_unique<MarketplaceItemDelegate>();
        } else {
            delegate = std::make_unique<LibraryDelegate>();
        }
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), QSize(560, delegate->sizeHint(option, index).height()));

        RecordingDevice device;
        {
            QPainter painter(&device);
            delegate->paint(&painter, option, index);
        }

        QStringList drawn;
        for (const auto& [baseline, pieces] : device.engine.pieces) {
            QString line;
            for (const auto& piece : pieces) {
                line += piece.second;
            }
            if (line.contains(QLatin1String("Line"))) {
                QVERIFY2(option.rect.contains(0, baseline), qPrintable(line));
                drawn << line;
            }
        }
        QCOMPARE(drawn, lines);
    }
};

QTEST_MAIN(TestRowTextLines)
#include "tst_rowtextlines.moc"
