// The painted rows of the marketplace and the library keep service text inside the lines the
// row has for it: a name, tagline or description with line breaks follows them up to the
// row's line limit, never stacking its lines in one line's rectangle. A megabyte of text in a
// row of those screens, the tools' or the audit log's is cut before it is laid out. The rows
// are painted on a device that records where each piece of text lands.
#include "agentsettings/marketplace/MarketplaceItemDelegate.h"
#include "agentsettings/marketplace/MarketplaceModel.h"
#include "agentsettings/quelmsettings/LibraryDelegate.h"
#include "agentsettings/quelmsettings/LibraryModel.h"
#include "agentsettings/quelmsettings/ToolsDelegate.h"
#include "agentsettings/quelmsettings/ToolsModel.h"
#include "ui/PlainText.h"
#include "workspace/audit/AuditLogModel.h"
#include "workspace/audit/AuditRowDelegate.h"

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

std::unique_ptr<QStyledItemDelegate> delegateFor(const QString& row) {
    if (row == QLatin1String("marketplace")) {
        return std::make_unique<MarketplaceItemDelegate>();
    }
    if (row == QLatin1String("library")) {
        return std::make_unique<LibraryDelegate>();
    }
    if (row == QLatin1String("tools")) {
        return std::make_unique<ToolsDelegate>();
    }
    return std::make_unique<AuditRowDelegate>();
}

// One row whose texts say something without "Line" or "Long" in them, but for `text` in `role`.
void fillRow(QStandardItemModel& model, int role, const QString& text) {
    auto* item = new QStandardItem;
    item->setData(QStringLiteral("Name"), Qt::DisplayRole);
    item->setData(QStringLiteral("Tagline"), MarketplaceModel::TaglineRole);
    item->setData(QStringLiteral("Does things"), MarketplaceModel::WhatItDoesRole);
    item->setData(QStringLiteral("1.0"), MarketplaceModel::VersionRole);
    item->setData(QStringLiteral("Described"), LibraryModel::DescriptionRole);
    item->setData(QStringLiteral("Described"), ToolsModel::DescriptionRole);
    item->setData(false, ToolsModel::IsHeaderRole);
    item->setData(true, ToolsModel::AvailableRole);
    item->setData(QStringLiteral("by someone"), AuditLogModel::CaptionRole);
    item->setData(text, role);
    model.appendRow(item);
}

// The pieces of text drawn for the row, a line per baseline.
QStringList paintedLines(QStyledItemDelegate& delegate, const QModelIndex& index, int width) {
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, 100);
    option.rect.setHeight(delegate.sizeHint(option, index).height());
    RecordingDevice device;
    {
        QPainter painter(&device);
        delegate.paint(&painter, option, index);
    }
    QStringList lines;
    for (const auto& [baseline, pieces] : device.engine.pieces) {
        QString line;
        for (const auto& piece : pieces) {
            line += piece.second;
        }
        lines << line;
    }
    return lines;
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
        fillRow(model, role, text);
        const QModelIndex index = model.index(0, 0);

        std::unique_ptr<QStyledItemDelegate> delegate = delegateFor(row);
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

    // A megabyte-long text is cut before it is measured or laid out: however wide the row,
    // only its first characters are drawn. Eliding or wrapping the whole text took the GUI
    // thread for a third of a second on every paint of the row, each hover included.
    void veryLongTextIsCutBeforeLayout_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("role");
        QTest::newRow("bundle: name") << "marketplace" << int(Qt::DisplayRole);
        QTest::newRow("bundle: tagline") << "marketplace" << int(MarketplaceModel::TaglineRole);
        QTest::newRow("bundle: what it does") << "marketplace" << int(MarketplaceModel::WhatItDoesRole);
        QTest::newRow("library: name") << "library" << int(Qt::DisplayRole);
        QTest::newRow("library: description") << "library" << int(LibraryModel::DescriptionRole);
        QTest::newRow("tool: name") << "tools" << int(Qt::DisplayRole);
        QTest::newRow("audit: action") << "audit" << int(Qt::DisplayRole);
        QTest::newRow("audit: caption") << "audit" << int(AuditLogModel::CaptionRole);
    }

    void veryLongTextIsCutBeforeLayout() {
        QFETCH(QString, row);
        QFETCH(int, role);
        static const QString megabyte = QStringLiteral("Long words ").repeated(100000);
        QStandardItemModel model;
        fillRow(model, role, megabyte);
        std::unique_ptr<QStyledItemDelegate> delegate = delegateFor(row);

        qsizetype drawn = 0;
        for (const QString& line : paintedLines(*delegate, model.index(0, 0), 60000)) {
            if (line.contains(QLatin1String("Long"))) {
                drawn += line.size();
            }
        }
        QVERIFY(drawn > 0);
        QVERIFY2(drawn <= PlainText::kMaxShown + 1, qPrintable(QString::number(drawn)));
    }
};

QTEST_MAIN(TestRowTextLines)
#include "tst_rowtextlines.moc"
