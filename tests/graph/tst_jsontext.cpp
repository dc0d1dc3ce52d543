#include "support/TestRegistry.h"

#include "graph/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRandomGenerator>
#include <QtTest>

#include <limits>

using namespace graph;

namespace {

QString utf16(std::initializer_list<char16_t> units)
{
    QString text;
    for (char16_t unit : units)
        text.append(QChar(unit));
    return text;
}

// Characters from every class the writer treats apart: plain ASCII, the escaped ones, control
// characters, two- and three-byte UTF-8, pairs and lone halves of surrogates.
const QList<QString> &pieces()
{
    static const QList<QString> all {
        QStringLiteral("a"),
        QStringLiteral("lorem ipsum "),
        QStringLiteral("\""),
        QStringLiteral("\\"),
        QStringLiteral("/"),
        QString(QChar(0)),
        utf16({0x01}),
        utf16({0x08, 0x0c, 0x0a, 0x0d, 0x09}),
        utf16({0x1f}),
        utf16({0x7f}),
        utf16({0x80}),
        QStringLiteral("é"),
        utf16({0x7ff, 0x800}),
        QStringLiteral("日本語"),
        utf16({0xfffe, 0xffff, 0xfeff}),
        utf16({0xfeff}), // a byte-order mark, which may open a string
        QStringLiteral("𝄞😀"),
        utf16({0xd800}), // high surrogate alone
        utf16({0xdc00}), // low surrogate alone
        utf16({0xdbff, 0xdbff, 0xdfff}), // two highs, then a low
        QStringLiteral("ع"),
        QStringLiteral("e\u0301"),
    };
    return all;
}

QString randomText(QRandomGenerator &random, int pieceCount)
{
    QString text;
    for (int i = 0; i < pieceCount; ++i)
        text += pieces().at(random.bounded(int(pieces().size())));
    return text;
}

QJsonValue randomValue(QRandomGenerator &random, int depth);

QJsonObject randomObject(QRandomGenerator &random, int depth)
{
    QJsonObject object;
    const int members = random.bounded(depth > 2 ? 2 : 5);
    for (int i = 0; i < members; ++i)
        object.insert(randomText(random, random.bounded(1, 4)), randomValue(random, depth + 1));
    return object;
}

QJsonValue randomValue(QRandomGenerator &random, int depth)
{
    switch (random.bounded(depth > 3 ? 6 : 8)) {
    case 0:
        return random.bounded(2) == 1;
    case 1:
        return QJsonValue(qint64(random.generate64()) >> random.bounded(64));
    case 2:
        return random.generateDouble() * std::pow(10.0, random.bounded(-30, 30))
            * (random.bounded(2) ? 1 : -1);
    case 3:
        return QJsonValue(QJsonValue::Null);
    case 4:
    case 5:
        return randomText(random, random.bounded(0, 40));
    case 6: {
        QJsonArray array;
        const int items = random.bounded(4);
        for (int i = 0; i < items; ++i)
            array.append(randomValue(random, depth + 1));
        return array;
    }
    default:
        return randomObject(random, depth);
    }
}

// What the writer writes: Qt's bytes, but for a byte-order mark that opens a string, which is
// escaped because Qt's reader drops it there. A mark after an escaped quote is inside a string.
QByteArray qtBytes(const QJsonObject &object)
{
    QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    const QByteArray opening("\"\xef\xbb\xbf");
    for (qsizetype at = bytes.indexOf(opening); at >= 0; at = bytes.indexOf(opening, at + 1)) {
        qsizetype backslashes = 0;
        while (at - backslashes > 0 && bytes.at(at - backslashes - 1) == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            bytes.replace(at + 1, 3, "\\ufeff");
    }
    return bytes;
}

// A document with `inside` as the inside of a string in three places: a value, an item of a list,
// and a member's name (which stays in the text).
QByteArray documentWith(const QByteArray &inside)
{
    return "{\"value\": \"" + inside + "\", \"list\": [\"" + inside + "\", 1], \"" + inside + "\": 2}";
}

// Every string of `value`, a stand-in of the reader alive decoded. Changed in place: an object
// built anew may order keys with lone surrogates otherwise than the parser, and objects compare
// in their order.
QJsonValue resolved(const QJsonValue &value)
{
    if (value.isString())
        return LongStringReader::string(value);
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it)
            *it = resolved(*it);
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            *it = resolved(*it);
        return object;
    }
    return value;
}

// A random object with long texts among its strings, each of every character class.
QJsonObject withLongTexts(QRandomGenerator &random)
{
    QJsonObject object = randomObject(random, 1);
    const int texts = random.bounded(1, 4);
    for (int i = 0; i < texts; ++i) {
        QString text = QString(LongStrings::minLength + random.bounded(40), QLatin1Char('a'));
        text.insert(random.bounded(text.size()), randomText(random, 60));
        text += randomText(random, 20);
        if (random.bounded(2))
            object.insert(QStringLiteral("text %1").arg(i), text);
        else
            object.insert(QStringLiteral("list %1").arg(i), QJsonArray {randomValue(random, 3), text});
    }
    return object;
}

} // namespace

// The writer's bytes stand in for QJsonDocument's in every saved project and in the undo
// history, which compares them with what was saved: they must be the same bytes.
class JsonTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesAsQtDoes_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::newRow("empty") << QJsonObject();
        QTest::newRow("empty members") << QJsonObject {{"a", QJsonObject()}, {"b", QJsonArray()}, {"c", ""}};
        QTest::newRow("nested") << QJsonObject {
            {"nodes",
             QJsonArray {QJsonObject {{"id", "{x}"}, {"position", QJsonObject {{"x", 1.5}, {"y", -20}}}},
                         QJsonArray {QJsonArray {}, 1, true, false, QJsonValue()}}}};
        QTest::newRow("integers") << QJsonObject {{"zero", 0},
                                                  {"max", std::numeric_limits<qint64>::max()},
                                                  {"min", std::numeric_limits<qint64>::min()},
                                                  {"past doubles", qint64(9007199254740993)},
                                                  {"int", -2147483647 - 1}};
        QTest::newRow("doubles") << QJsonObject {
            {"whole", 100.0},
            {"large whole", 1e17},
            {"huge", 1.7976931348623157e308},
            {"tiny", 5e-324},
            {"negative zero", -0.0},
            {"third", 1.0 / 3},
            {"small", 1e-7},
            {"not a number", std::nan("")},
            {"infinite", std::numeric_limits<double>::infinity()},
            {"minus infinite", -std::numeric_limits<double>::infinity()}};
        QTest::newRow("undefined in an array")
            << QJsonObject {{"a", QJsonArray {QJsonValue(QJsonValue::Undefined)}}};
        for (qsizetype i = 0; i < pieces().size(); ++i) {
            const QString piece = pieces().at(i);
            QTest::addRow("character class %lld", qlonglong(i))
                << QJsonObject {{piece, piece}, {"tail" + piece, "x" + piece + piece + "y"}};
        }
        // Long enough that the buffer grows while a string is written, once with characters
        // that take six bytes each.
        QTest::newRow("long ASCII") << QJsonObject {{"text", QString(100000, QLatin1Char('a'))}};
        QTest::newRow("long escapes") << QJsonObject {{"text", QString(70000, QChar(0x01))}};
        QTest::newRow("long lone surrogates") << QJsonObject {{"text", QString(70000, QChar(0xd800))}};
        QTest::newRow("long three-byte") << QJsonObject {{"text", QString(70000, QChar(0x65e5))}};
        QTest::newRow("opening byte-order marks")
            << QJsonObject {{utf16({0xfeff}), utf16({0xfeff, 0xfeff, 'x'})},
                            {"quote, then a mark", QStringLiteral("\"") + utf16({0xfeff})},
                            {"long", utf16({0xfeff}) + QString(70000, QLatin1Char('a'))}};
    }

    void writesAsQtDoes()
    {
        QFETCH(QJsonObject, object);
        QCOMPARE(indentedJson(object), qtBytes(object));
    }

    // A long text in a model's object is a stand-in while a LongStrings lives, written as the
    // text; short ones, and any outside such a scope, are the texts themselves.
    void writesLongStringsByReference()
    {
        const QString longText = QString(LongStrings::minLength, QLatin1Char('a')) + pieces().join(QString());
        const QString shortText = QString(LongStrings::minLength - 1, QLatin1Char('b'));
        QCOMPARE(LongStrings::value(longText).toString(), longText);
        const QJsonObject plain {
            {"long", longText}, {"short", shortText}, {"list", QJsonArray {longText, 1}}};

        const LongStrings strings;
        const QJsonObject object {{"long", LongStrings::value(longText)},
                                  {"short", LongStrings::value(shortText)},
                                  {"list", QJsonArray {LongStrings::value(longText), 1}}};
        QCOMPARE(object.value("short").toString(), shortText);
        const QString standIn = object.value("long").toString();
        QVERIFY(standIn.size() < 100);
        QCOMPARE(indentedJson(object, &strings), QJsonDocument(plain).toJson(QJsonDocument::Indented));

        // Not a stand-in of this writing: another's, one past the texts, or one with more after it.
        {
            const LongStrings inner;
            const QString innerStandIn = LongStrings::value(longText).toString();
            QVERIFY(innerStandIn != standIn);
            QCOMPARE(strings.text(innerStandIn), nullptr);
            QVERIFY(inner.text(innerStandIn));
        }
        const QString prefix = standIn.first(standIn.size() - 1);
        for (const QString &lookalike :
             {prefix + QStringLiteral("7"), standIn + QStringLiteral("0"), prefix + QStringLiteral("-0")}) {
            QCOMPARE(strings.text(lookalike), nullptr);
            QCOMPARE(indentedJson(QJsonObject {{"x", lookalike}}, &strings),
                     QJsonDocument(QJsonObject {{"x", lookalike}}).toJson(QJsonDocument::Indented));
        }
        // The outer scope is back once the inner one ends.
        QVERIFY(strings.text(LongStrings::value(longText).toString()));
    }

    // The undo history reads its snapshots with their long strings left in the text: what a model
    // gets back must be what Qt reads, and whatever the reader does not take plainly is Qt's.
    void readsLongStringsAsQtDoes_data()
    {
        QTest::addColumn<QByteArray>("inside");
        QTest::addColumn<bool>("standsIn");
        QTest::newRow("plain ASCII") << QByteArray("abc") << true;
        QTest::newRow("short escapes") << QByteArray(R"(\"\\\/\b\f\n\r\t)") << true;
        QTest::newRow("ends in a backslash") << QByteArray(R"(x\\)") << true;
        QTest::newRow("unicode escapes, either case") << QByteArray(R"(\u00e9\u00E9\u65E5\u0000)") << true;
        QTest::newRow("escaped surrogate pair") << QByteArray(R"(\ud83d\ude00)") << true;
        QTest::newRow("escaped lone surrogates") << QByteArray(R"(\udc00x\ud800)") << true;
        QTest::newRow("two to four bytes") << QByteArray("\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80") << true;
        QTest::newRow("noncharacters") << QByteArray("\xef\xbf\xbf\xef\xbf\xbe\xef\xb7\x90") << true;
        QTest::newRow("raw DEL") << QByteArray("\x7f") << true;
        QTest::newRow("raw control character") << QByteArray("a\x01"
                                                             "b")
                                               << false;
        QTest::newRow("raw line break") << QByteArray("a\nb") << false;
        QTest::newRow("unknown escape") << QByteArray(R"(\x)") << false;
        QTest::newRow("short unicode escape") << QByteArray(R"(\u12)") << false;
        QTest::newRow("unicode escape not hex") << QByteArray(R"(\u12g4)") << false;
        QTest::newRow("overlong UTF-8") << QByteArray("\xc0\xaf") << false;
        QTest::newRow("surrogate in UTF-8") << QByteArray("\xed\xa0\x80") << false;
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("cut UTF-8") << QByteArray("\xe6\x97") << false;
        QTest::newRow("lone continuation byte") << QByteArray("\x80") << false;
    }

    void readsLongStringsAsQtDoes()
    {
        QFETCH(QByteArray, inside);
        QFETCH(bool, standsIn);
        for (const qsizetype padding : {qsizetype(0), LongStrings::minLength, LongStrings::minLength + 13}) {
            // Padding before, then on both sides, so that the inside meets the reader's blocks at
            // other places and ends the string once.
            const QByteArray after(padding > LongStrings::minLength ? padding / 2 : 0, 'z');
            const QByteArray text = documentWith(QByteArray(padding, 'a') + inside + after);
            QJsonParseError qtError;
            const QJsonDocument qt = QJsonDocument::fromJson(text, &qtError);
            const LongStringReader reader(text);
            const bool replaced = padding > 0 && standsIn;
            QCOMPARE(reader.shortened().size() < text.size() - LongStrings::minLength, replaced);
            QJsonParseError error;
            const QJsonDocument shortened = QJsonDocument::fromJson(reader.shortened(), &error);
            QCOMPARE(error.error == QJsonParseError::NoError, qtError.error == QJsonParseError::NoError);
            if (qtError.error != QJsonParseError::NoError)
                continue;
            QCOMPARE(resolved(shortened.object()), QJsonValue(qt.object()));

            const QString value = qt.object().value("value").toString();
            const QString standIn = shortened.object().value("value").toString();
            QVERIFY(reader.equals(standIn, value) == (replaced ? std::optional<bool>(true) : std::nullopt));
            if (!replaced)
                continue;
            QVERIFY(reader.text(standIn) == value);
            QVERIFY(reader.equals(standIn, value + QLatin1Char('a')) == false);
            QVERIFY(reader.equals(standIn, value.chopped(1) + QLatin1Char('y')) == false);
            QVERIFY(reader.equals(standIn, QLatin1Char('y') + value.sliced(1)) == false);
            // Another reader's stand-in, or one past its texts, is only a text.
            const LongStringReader other(text);
            QVERIFY(reader.equals(QJsonDocument::fromJson(other.shortened())["value"].toString(), value)
                    == std::nullopt);
            QVERIFY(reader.text(standIn.chopped(1) + QLatin1Char('9')) == std::nullopt);
        }
        // With no reader alive, a stand-in is what it is.
        const LongStringReader reader(documentWith(QByteArray(LongStrings::minLength, 'a')));
        const QJsonValue standIn = QJsonDocument::fromJson(reader.shortened())["value"];
        QCOMPARE(LongStringReader::string(standIn).size(), LongStrings::minLength);
        {
            const LongStringReader inner("{}");
            QCOMPARE(LongStringReader::string(standIn), standIn.toString());
        }
        QCOMPARE(LongStringReader::string(standIn).size(), LongStrings::minLength);
    }

    // What the project writer wrote, read back through the reader, is what Qt reads.
    void readsRandomDocumentsAsQtDoes()
    {
        for (quint32 seed = 1; seed <= 40; ++seed) {
            QRandomGenerator random(seed);
            const QJsonObject object = withLongTexts(random);
            const QByteArray text = indentedJson(object);
            const LongStringReader reader(text);
            QVERIFY(reader.shortened().size() < text.size() - LongStrings::minLength);
            const QJsonValue read = resolved(QJsonDocument::fromJson(reader.shortened()).object());
            if (read != QJsonValue(QJsonDocument::fromJson(text).object()))
                QFAIL(qPrintable(QStringLiteral("seed %1 reads otherwise").arg(seed)));

            // With a byte spoiled, mostly inside a long string: Qt takes the text or refuses it
            // just as it takes or refuses the shortened one.
            static const QByteArray spoilers("\"\\\x01\x7f\x80\xbf\xc0\xed\xf4\xffu:{]");
            for (int i = 0; i < 10; ++i) {
                QByteArray spoiled = text;
                spoiled[random.bounded(spoiled.size())] = spoilers.at(random.bounded(int(spoilers.size())));
                QJsonParseError qtError;
                const QJsonDocument qt = QJsonDocument::fromJson(spoiled, &qtError);
                const LongStringReader spoiledReader(spoiled);
                QJsonParseError error;
                const QJsonDocument shortened = QJsonDocument::fromJson(spoiledReader.shortened(), &error);
                const bool qtReads = qtError.error == QJsonParseError::NoError;
                if ((error.error == QJsonParseError::NoError) != qtReads
                    || (qtReads && resolved(shortened.object()) != QJsonValue(qt.object())))
                    QFAIL(
                        qPrintable(QStringLiteral("seed %1, spoiled %2, reads otherwise").arg(seed).arg(i)));
            }
        }
    }

    // A decoded text may come with room to grow, for a field that is typed into.
    void decodesWithRoom()
    {
        const QByteArray inside = QByteArray(LongStrings::minLength, 'a') + "\\u00e9";
        const LongStringReader reader(documentWith(inside));
        const QJsonValue standIn = QJsonDocument::fromJson(reader.shortened())["value"];
        const auto twice = [](qsizetype size) { return 2 * size; };
        const QString roomy = LongStringReader::string(standIn, twice);
        QCOMPARE(roomy.size(), LongStrings::minLength + 1);
        QCOMPARE(roomy.back(), QChar(0xe9));
        QVERIFY(roomy.capacity() >= 2 * roomy.size());
        QVERIFY(LongStringReader::string(standIn).capacity() < 2 * roomy.size());
    }

    // Values kept as read are decoded wherever they stand, and a stand-in that was kept all the
    // same is found in the text written afterwards.
    void decodesKeptValuesAndFindsStandIns()
    {
        const QString whole = QString(LongStrings::minLength, QLatin1Char('b')) + QStringLiteral("\u00e9\"");
        const QByteArray inside = whole.toUtf8().replace("\"", "\\\"");
        const QByteArray text
            = "{\"a\": [1, {\"deep\": \"" + inside + "\"}], \"b\": \"" + inside + "\", \"c\": \"short\"}";
        const LongStringReader reader(text);
        const QJsonObject read = QJsonDocument::fromJson(reader.shortened()).object();
        QVERIFY(read["b"].toString().size() < 100);
        const QJsonObject decoded = LongStringReader::decoded(read).toObject();
        QCOMPARE(decoded, QJsonDocument::fromJson(text).object());
        QCOMPARE(decoded["a"].toArray().at(1).toObject()["deep"].toString(), whole);
        // Nothing to decode: the very same object.
        const QJsonObject plain {{"c", "short"}, {"d", QJsonArray {1, 2}}};
        QCOMPARE(LongStringReader::decoded(plain).toObject(), plain);

        QVERIFY(!reader.heldIn(indentedJson(decoded)));
        QVERIFY(reader.heldIn(indentedJson(QJsonObject {{"kept", read["b"]}})));
        const LongStringReader none(QByteArray("{\"c\": \"short\"}"));
        QVERIFY(!none.heldIn(indentedJson(QJsonObject {{"kept", read["b"]}})));
    }

    // Any string the writer writes reads back as itself, at every length, as a member's name
    // and as a value: through Qt's reader, as Open reads a project, and through the long-string
    // reader, as undo and redo read a snapshot.
    void readsBackWhatItWrites()
    {
        for (quint32 seed = 1; seed <= 60; ++seed) {
            QRandomGenerator random(seed);
            QJsonObject object;
            QJsonObject byReference;
            QMap<QString, QString> values;
            const LongStrings strings;
            for (int i = 0; i < 4; ++i) {
                QString text = randomText(random, random.bounded(0, 12));
                if (random.bounded(3) == 0)
                    text += QString(LongStrings::minLength, QLatin1Char('a')) + randomText(random, 8);
                if (random.bounded(2))
                    text.prepend(QChar(0xfeff));
                QString name = QStringLiteral("%1 ").arg(i) + randomText(random, 3);
                if (random.bounded(2))
                    name.prepend(QChar(0xfeff));
                object.insert(name, text);
                byReference.insert(name, LongStrings::value(text));
                values.insert(name, text);
            }
            const QByteArray written = indentedJson(object);
            QCOMPARE(indentedJson(byReference, &strings), written);

            const auto read = [](const QJsonObject &document) {
                QMap<QString, QString> found;
                for (auto it = document.begin(); it != document.end(); ++it)
                    found.insert(it.key(), LongStringReader::string(it.value()));
                return found;
            };
            QJsonParseError error;
            const QJsonDocument opened = QJsonDocument::fromJson(written, &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            if (read(opened.object()) != values)
                QFAIL(qPrintable(QStringLiteral("seed %1: Qt reads otherwise").arg(seed)));
            const LongStringReader reader(written);
            if (read(QJsonDocument::fromJson(reader.shortened()).object()) != values)
                QFAIL(
                    qPrintable(QStringLiteral("seed %1: the long-string reader reads otherwise").arg(seed)));
        }
    }

    // Files written before the mark was escaped hold it as it is: it is read, not dropped.
    void readsMarksThatOpenStringsInOlderFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        const QByteArray mark("\xef\xbb\xbf");
        const QString bom = utf16({0xfeff});
        QTest::newRow("value") << "{\"a\": \"" + mark + "x\"}" << "a" << bom + "x";
        QTest::newRow("only the mark") << "{\"a\": \"" + mark + "\"}" << "a" << bom;
        QTest::newRow("two marks") << "{\"a\": \"" + mark + mark + "\"}" << "a" << bom + bom;
        QTest::newRow("name") << "{\"" + mark + "a\": \"x\"}" << bom + "a" << "x";
        QTest::newRow("inside a string") << "{\"a\": \"x" + mark + "\"}" << "a" << "x" + bom;
        QTest::newRow("after an escaped quote")
            << "{\"a\": \"\\\"" + mark + "\"}" << "a" << QStringLiteral("\"") + bom;
        QTest::newRow("after an escaped backslash")
            << "{\"a\": \"\\\\\", \"b\": \"" + mark + "\"}" << "b" << bom;
        QTest::newRow("long") << "{\"a\": \"" + mark + QByteArray(LongStrings::minLength, 'z') + "\"}" << "a"
                              << bom + QString(LongStrings::minLength, QLatin1Char('z'));
        // Before the document, a mark is the file's own, which Qt skips.
        QTest::newRow("before the document") << mark + "{\"a\": \"x\"}" << "a"
                                             << "x";
    }

    void readsMarksThatOpenStringsInOlderFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QJsonParseError error;
        const QJsonDocument opened = QJsonDocument::fromJson(withOpeningMarksEscaped(text), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(opened.object().contains(name));
        QCOMPARE(opened.object().value(name).toString(), value);
        const LongStringReader reader(text);
        const QJsonObject read = QJsonDocument::fromJson(reader.shortened()).object();
        QCOMPARE(LongStringReader::string(read.value(name)), value);
        // A text with no such mark is handed back as it is, not copied.
        const QByteArray plain("{\"a\": \"x\ufeff\"}");
        QCOMPARE(withOpeningMarksEscaped(plain).constData(), plain.constData());
    }

    // Checking that an object writes as given bytes, piece by piece, finds every difference.
    void comparesWhileWriting_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<bool>("byReference");
        const QString longText
            = QString(3 * LongStrings::minLength, QLatin1Char('a')) + pieces().join(QString());
        QTest::newRow("empty") << QJsonObject() << false;
        QTest::newRow("short") << QJsonObject {{"a", 1}, {"b", QJsonArray {"x", true}}} << false;
        QTest::newRow("long text") << QJsonObject {{"text", longText}, {"after", 2}} << false;
        QTest::newRow("long text by reference") << QJsonObject {{"text", longText}, {"after", 2}} << true;
        QTest::newRow("long escapes") << QJsonObject {{"text", QString(70000, QChar(0x01))}} << true;
        QJsonArray many;
        for (int i = 0; i < 5000; ++i)
            many.append(QJsonObject {{"id", i}, {"name", QStringLiteral("element %1").arg(i)}});
        QTest::newRow("many members") << QJsonObject {{"nodes", many}} << false;
    }

    void comparesWhileWriting()
    {
        QFETCH(QJsonObject, object);
        QFETCH(bool, byReference);
        const QByteArray bytes = indentedJson(object);
        const LongStrings strings;
        QJsonObject written = object;
        if (byReference)
            written.insert("text", LongStrings::value(object.value("text").toString()));
        QVERIFY(isIndentedJson(bytes, written, &strings));
        QVERIFY(!isIndentedJson(bytes.chopped(1), written, &strings));
        QVERIFY(!isIndentedJson(bytes + ' ', written, &strings));
        QVERIFY(!isIndentedJson(QByteArray(), written, &strings));
        for (const qsizetype at :
             {qsizetype(0), bytes.size() / 3, bytes.size() / 2, bytes.size() - 2, bytes.size() - 1}) {
            QByteArray changed = bytes;
            changed[at] = changed[at] == 'b' ? 'c' : 'b';
            QVERIFY2(!isIndentedJson(changed, written, &strings), qPrintable(QString::number(at)));
        }
    }

    void writesRandomDocumentsAsQtDoes()
    {
        for (quint32 seed = 1; seed <= 400; ++seed) {
            QRandomGenerator random(seed);
            const QJsonObject object = randomObject(random, 0);
            const QByteArray ours = indentedJson(object);
            const QByteArray qts = qtBytes(object);
            if (ours != qts) {
                qsizetype at = 0;
                while (at < ours.size() && at < qts.size() && ours[at] == qts[at])
                    ++at;
                QFAIL(qPrintable(QStringLiteral("seed %1 differs at byte %2: %3 / %4")
                                     .arg(seed)
                                     .arg(at)
                                     .arg(QString::fromLatin1(ours.mid(at, 30).toHex()),
                                          QString::fromLatin1(qts.mid(at, 30).toHex()))));
            }
        }
    }
};

TEMBRIX_TEST(JsonTextTest)
#include "tst_jsontext.moc"
