/*
 * Checks how AnyJSON::decode classifies a parsed QJsonValue and what text displayText gives for
 * it. Strings come back as they are, other scalars as empty text, and objects and arrays as
 * indented JSON with sorted keys. A second table feeds the display text back through QJsonDocument
 * and decodes it again, requiring the result to compare equal, including for strings with unpaired
 * surrogates. The jsonValue helper wraps fixture text in brackets so top-level scalars parse too,
 * and stops the run on a malformed fixture. Further checks cover null elements inside containers
 * and the error for an undefined value.
 */
#include "service/json/AnyJSON.h"
#include "core/errors/DecodingError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quelm;

namespace {
// One JSON value from its text, top-level scalars included.
QJsonValue jsonValue(const QByteArray& text) {
    QJsonParseError error;
    // Wrapping the text as a one-element array lets a bare scalar such as 42 or "done" be read as
    // well; at(0) below unwraps it again.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError) {
        // qFatal ends the whole test run, so a typo in a table row shows up as a broken fixture,
        // not as a mismatch blamed on the code under test.
        qFatal("bad fixture: %s", text.constData());
    }
    return doc.array().at(0);
}
} // namespace

class TestAnyJSON : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the JSON text, the expected Kind (kept as int and compared as int) and the
    // display text; scalars other than strings always show as empty text.
    void decodeAndDisplay_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("display");
        using K = AnyJSON::Kind;
        QTest::newRow("string as is") << QByteArray(R"("done")") << int(K::String) << "done";
        QTest::newRow("string keeps slash and quotes")
            << QByteArray(R"("a/b \"c\"")") << int(K::String) << "a/b \"c\"";
        QTest::newRow("empty string") << QByteArray(R"("")") << int(K::String) << "";
        QTest::newRow("whole number") << QByteArray("42") << int(K::Number) << "";
        QTest::newRow("fraction") << QByteArray("1.5") << int(K::Number) << "";
        QTest::newRow("true is a boolean, not a number") << QByteArray("true") << int(K::Bool) << "";
        QTest::newRow("false") << QByteArray("false") << int(K::Bool) << "";
        QTest::newRow("null") << QByteArray("null") << int(K::Null) << "";
        // The input has key b before a; the display sorts them to a then b, indents by two spaces
        // and leaves the slash in x/y unescaped.
        QTest::newRow("object: sorted keys, slash unescaped")
            << QByteArray(R"({"b":1,"a":"x/y"})") << int(K::Object) << "{\n  \"a\": \"x/y\",\n  \"b\": 1\n}";
        QTest::newRow("array with null and nesting")
            << QByteArray(R"([1,null,"s",{"k":[true]}])") << int(K::Array)
            << "[\n  1,\n  null,\n  \"s\",\n  {\n    \"k\": [\n      true\n    ]\n  }\n]";
        // Empty containers print on one line as {} and [] instead of opening an indented block.
        QTest::newRow("empty containers")
            << QByteArray(R"({"z":[],"y":{}})") << int(K::Object) << "{\n  \"y\": {},\n  \"z\": []\n}";
        QTest::newRow("escapes inside containers")
            << QByteArray("[\"say \\\"hi\\\"\\n\\\\ \\t\"]") << int(K::Array)
            << "[\n  \"say \\\"hi\\\"\\n\\\\ \\t\"\n]";
        QTest::newRow("non-ASCII kept")
            << QByteArray(R"({"city":"Zürich"})") << int(K::Object) << "{\n  \"city\": \"Zürich\"\n}";
        QTest::newRow("numbers in containers")
            << QByteArray(R"([0.25,-3,1e3])") << int(K::Array) << "[\n  0.25,\n  -3,\n  1000\n]";
        // Whole doubles from 2^53 on are printed in full digits, not in exponent form: 1e20
        // becomes 1 and twenty zeros, and 1.5e300 becomes 15 and 299 zeros, built here with
        // QString(299, '0').
        QTest::newRow("whole numbers from 2^53 on as digits")
            << QByteArray(R"([9007199254740991,9007199254740992,1e20,-1e20,1.5e300])") << int(K::Array)
            << "[\n  9007199254740991,\n  9007199254740992,\n  100000000000000000000,\n"
               "  -100000000000000000000,\n  15" +
                   QString(299, QLatin1Char('0')) + "\n]";
    }
    // Decodes the row's value, then checks the kind, the display text and that foundationObject
    // gives back the QJsonValue that went in.
    void decodeAndDisplay() {
        QFETCH(QByteArray, json);
        QFETCH(int, kind);
        QFETCH(QString, display);
        const QJsonValue value = jsonValue(json);
        const AnyJSON any = AnyJSON::decode(value);
        QCOMPARE(int(any.kind()), kind);
        QCOMPARE(any.displayText(), display);
        // The plain JSON value is the one that was decoded.
        QCOMPARE(any.foundationObject(), value);
    }

    // The display text is JSON again and must read back as the very same value.
    void displayTextReadsBack_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("nesting, escapes, non-ASCII")
            << QByteArray("{\"a\":[1,null,true,\"x/y \\\"q\\\"\\n\\t\\u0001\"],\"é\":{\"😀\":[]}}");
        // Exponents near the limits of a double, the smallest subnormal 5e-324, negative zero and
        // an integer above 2^53 must all survive printing and reparsing.
        QTest::newRow("large and small numbers")
            << QByteArray("[1e20,-1e300,5e-324,0.1,-0,123456789012345678]");
        // A surrogate without its partner has no UTF-8 form of its own.
        QTest::newRow("lone high surrogate") << QByteArray("[\"a\\ud83dz\"]");
        // The unpaired surrogate sits in an object key here, not only in a string value.
        QTest::newRow("lone low surrogate as a key") << QByteArray("{\"\\ude00\":1}");
        QTest::newRow("surrogates swapped") << QByteArray("[\"\\ude00\\ud83d\"]");
        QTest::newRow("high surrogate at the end") << QByteArray("[\"x\\ud83d\"]");
        // A proper pair forms one character and must come through the round trip unchanged.
        QTest::newRow("a pair stays as it is") << QByteArray("[\"\\ud83d\\ude00\"]");
    }
    void displayTextReadsBack() {
        QFETCH(QByteArray, json);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Each fixture here is a whole array or object, so the top-level value is taken directly
        // without the jsonValue wrapper.
        const AnyJSON value = AnyJSON::decode(document.isArray() ? QJsonValue(document.array())
                                                                 : QJsonValue(document.object()));
        const QString display = value.displayText();
        // Reparsing goes through toUtf8, so a lone surrogate must already be written in the
        // display text in a form that survives that conversion; equality below is AnyJSON's own,
        // and a failure prints the display text.
        const QJsonDocument shown = QJsonDocument::fromJson(display.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const AnyJSON readBack =
            AnyJSON::decode(shown.isArray() ? QJsonValue(shown.array()) : QJsonValue(shown.object()));
        QVERIFY2(readBack == value, qPrintable(display));
    }

    // A null inside an array or object is kept as an element: the array keeps size 2, and key a
    // stays present with a null value.
    void nullInsideContainersIsAnElement() {
        const AnyJSON array = AnyJSON::decode(jsonValue(R"([null,1])"));
        QCOMPARE(array.toArray().size(), 2);
        QVERIFY(array.toArray().at(0).isNull());
        const AnyJSON object = AnyJSON::decode(jsonValue(R"({"a":null})"));
        QVERIFY(object.toObject().contains("a"));
        QVERIFY(object.toObject().value("a").isNull());
    }

    // An undefined QJsonValue is not JSON, so decode throws DecodingError with detail unknown
    // JSON; reaching QFAIL means it returned instead.
    void undefinedIsNotJSON() {
        try {
            AnyJSON::decode(QJsonValue(QJsonValue::Undefined));
            QFAIL("expected a decoding error");
        } catch (const DecodingError& e) {
            QCOMPARE(e.detail(), QString("unknown JSON"));
        }
    }
};

QTEST_GUILESS_MAIN(TestAnyJSON)
#include "tst_anyjson.moc"
