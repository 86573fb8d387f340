// A long list is decoded in chunks side by side; it must decode, and fail, exactly as a short one
// decoded in turn.
#include "core/errors/DecodingError.h"
#include "service/json/JSONDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quelm;

namespace {

// Decode looks the field up by its camelCase name, while the test bodies write it as item_number.
// Decoding succeeds only if the decoder also matches the snake_case spelling.
struct Item {
    qint64 itemNumber = 0;

    static Item decode(const JSONReader& json) { return Item{json.integer(QStringLiteral("itemNumber"))}; }
};

struct Items {
    QList<Item> items;

    // json.list decodes each element with Item::decode. A failure inside an element reports a path
    // made of the list key and the index, as in items[3].itemNumber.
    static Items decode(const JSONReader& json) { return Items{json.list<Item>(QStringLiteral("items"))}; }
};

// MissingKey puts an object without item_number at a faulty index. NotAnObject puts a bare integer
// there.
enum class Fault { None, MissingKey, NotAnObject };

// size items numbered from 0, with the given fault at each index of `faulty`.
QByteArray itemsBody(int size, const QList<int>& faulty, Fault fault) {
    QJsonArray items;
    for (int i = 0; i < size; ++i) {
        // NotAnObject is tested first. Any other fault at a faulty index writes an object that
        // lacks item_number.
        if (faulty.contains(i) && fault == Fault::NotAnObject) {
            items.append(i);
        } else if (faulty.contains(i)) {
            items.append(QJsonObject{{"other", i}});
        } else {
            items.append(QJsonObject{{"item_number", i}});
        }
    }
    // The top-level key is items, which is the key Items::decode reads.
    return QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact);
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestJsonLongLists : public QObject {
    Q_OBJECT
private slots:
    void decodesInOrderOrFailsAtTheFirstFault_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("faulty");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("error"); // empty: decodes
        // Each case runs with 5 and with 20000 elements and expects the same error text, so a long
        // list must report the same first fault as a short one.
        for (const int size : {5, 20000}) {
            const QByteArray name = size < 100 ? "short" : "long";
            QTest::newRow(name + ", all good") << size << QList<int>{} << Fault::None << QString();
            QTest::newRow(name + ", first fault at the start")
                << size << QList<int>{0, size - 1} << Fault::MissingKey << "items[0].itemNumber: missing key";
            // The faulty indexes are listed highest first. For size 5 the expected index is 5 / 2
            // + 1 = 3, ahead of the fault at 4, so the lowest index wins whatever the list order.
            QTest::newRow(name + ", later fault also present")
                << size << QList<int>{size - 1, size / 2 + 1} << Fault::MissingKey
                << QStringLiteral("items[%1].itemNumber: missing key").arg(size / 2 + 1);
            // A non-object element fails at the element itself, with no field in the path. Size 5
            // gives items[3].
            QTest::newRow(name + ", element not an object")
                << size << QList<int>{size - 2} << Fault::NotAnObject
                << QStringLiteral("items[%1]: expected an object").arg(size - 2);
        }
    }
    void decodesInOrderOrFailsAtTheFirstFault() {
        QFETCH(int, size);
        QFETCH(QList<int>, faulty);
        QFETCH(Fault, fault);
        QFETCH(QString, error);
        const QByteArray body = itemsBody(size, faulty, fault);
        // An empty error column means the body must decode. Otherwise decode must throw a
        // DecodingError whose detail matches exactly.
        if (!error.isEmpty()) {
            try {
                sharedJSONDecoder().decode<Items>(body);
                QFAIL("decoded a list with a faulty element");
            } catch (const DecodingError& e) {
                QCOMPARE(e.detail(), error);
            }
            return;
        }
        const Items decoded = sharedJSONDecoder().decode<Items>(body);
        QCOMPARE(decoded.items.size(), size);
        for (int i = 0; i < size; ++i) {
            // This checks order as well as count: element i must carry number i.
            QCOMPARE(decoded.items.at(i).itemNumber, i);
        }
    }

    // Two keys converting to one field: the later one in the object's (sorted) order counts.
    void laterOfTwoSpellingsCounts() {
        // In sorted order "itemNumber" comes before "item_number", because 'N' sorts below '_'.
        // The snake_case key's value 1 is therefore the one kept.
        const Item item = sharedJSONDecoder().decode<Item>(R"({"item_number":1,"itemNumber":2})");
        QCOMPARE(item.itemNumber, 1);
    }
};

QTEST_GUILESS_MAIN(TestJsonLongLists)
#include "tst_jsonlonglists.moc"
