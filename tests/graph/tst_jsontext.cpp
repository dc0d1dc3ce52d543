#include "support/TestRegistry.h"

#include "graph/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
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
    }

    void writesAsQtDoes()
    {
        QFETCH(QJsonObject, object);
        QCOMPARE(indentedJson(object), QJsonDocument(object).toJson(QJsonDocument::Indented));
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

    void writesRandomDocumentsAsQtDoes()
    {
        for (quint32 seed = 1; seed <= 400; ++seed) {
            QRandomGenerator random(seed);
            const QJsonObject object = randomObject(random, 0);
            const QByteArray ours = indentedJson(object);
            const QByteArray qts = QJsonDocument(object).toJson(QJsonDocument::Indented);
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
