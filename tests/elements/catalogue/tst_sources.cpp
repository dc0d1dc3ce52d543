#include "ElementTestSupport.h"
#include "elements/catalogue/SourceNodes.h"
#include "elements/code/CodeWriter.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/ValueText.h"
#include "support/TestRegistry.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

using graph::NodeModel;
using graph::PortType;

class TestSources : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void elementTypes_data();
    void elementTypes();
    void compute_data();
    void compute();
    void code_data();
    void code();
    void hexDumpText_data();
    void hexDumpText();
    void wrappedTextLines_data();
    void wrappedTextLines();
    void randomBytesKeepsItsBytes();
    void randomBytesSurvivesSaving();
    void largeValuesThroughDisplays_data();
    void largeValuesThroughDisplays();

private:
    graph::ModelRegistry registry;
};

void TestSources::initTestCase()
{
    loadProviders();
    registerSources(registry);
}

void TestSources::elementTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("Text Source") << "Text Source"
                                 << "Text Source"
                                 << "Sources" << QStringList() << QStringList {"UTF-8 bytes"}
                                 << QByteArray(R"({"text": "Hello"})") << int(NodeModel::Ok) << "";
    QTest::newRow("HexSource") << "HexSource"
                               << "Hex Source"
                               << "Sources" << QStringList() << QStringList {"Bytes"}
                               << QByteArray(R"({"hexdata": "AB"})") << int(NodeModel::Ok) << "";
    QTest::newRow("Random Bytes") << "Random Bytes"
                                  << "Random Bytes"
                                  << "Sources" << QStringList() << QStringList {"Random"}
                                  << QByteArray(R"({"length": 16})") << int(NodeModel::Ok) << "";
    QTest::newRow("HEX Result") << "HEX Result"
                                << "HEX Result"
                                << "Display" << QStringList {"Data"} << QStringList() << QByteArray("{}")
                                << int(NodeModel::MissingInput) << "Missing input: Data";
    QTest::newRow("Text Result") << "Text Result"
                                 << "Text Result"
                                 << "Display" << QStringList {"Data"} << QStringList() << QByteArray("{}")
                                 << int(NodeModel::MissingInput) << "Missing input: Data";
}

void TestSources::elementTypes()
{
    QFETCH(QString, type);
    QFETCH(QString, caption);
    QFETCH(QString, category);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, outputs);
    QFETCH(QByteArray, options);
    QFETCH(int, status);
    QFETCH(QString, message);

    QCOMPARE(registry.category(type), category);
    auto model = registry.create(type);
    QVERIFY(model);
    QCOMPARE(model->name(), type);
    QCOMPARE(model->caption(), caption);
    QCOMPARE(labels(*model, PortType::In), inputs);
    QCOMPARE(labels(*model, PortType::Out), outputs);
    for (int i = 0; i < inputs.size(); ++i)
        QVERIFY(!model->isInputOptional(i));
    QCOMPARE(model->save().value(QStringLiteral("options")).toObject(), json(options));
    QCOMPARE(model->status(), status);
    QCOMPARE(model->statusMessage(), message);
    QCOMPARE(model->color().isValid(), true);
    auto *crypto = dynamic_cast<CryptoModel *>(model.get());
    QVERIFY(crypto && crypto->spec.codegen && !crypto->spec.summary);
}

void TestSources::compute_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<bool>("feed");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("hasOutput");
    QTest::addColumn<QByteArray>("outputHex");
    QTest::addColumn<QString>("shown");

    const int ok = NodeModel::Ok;
    const int missing = NodeModel::MissingInput;
    QTest::newRow("text default") << "Text Source" << QByteArray() << false << QByteArray() << ok << ""
                                  << true << QByteArray("48656c6c6f") << "";
    QTest::newRow("text empty is a value") << "Text Source" << QByteArray(R"({"text": ""})") << false
                                           << QByteArray() << ok << "" << true << QByteArray("") << "";
    QTest::newRow("text accented") << "Text Source" << QByteArray(R"({"text": "é"})") << false << QByteArray()
                                   << ok << "" << true << QByteArray("c3a9") << "";
    QTest::newRow("hex default") << "HexSource" << QByteArray() << false << QByteArray() << ok << "" << true
                                 << QByteArray("ab") << "";
    const int error = NodeModel::Error;
    QTest::newRow("hex pairs with blanks") << "HexSource" << QByteArray(R"({"hexdata": "A B C D"})") << false
                                           << QByteArray() << ok << "" << true << QByteArray("abcd") << "";
    QTest::newRow("hex odd digits with blanks")
        << "HexSource" << QByteArray(R"({"hexdata": "A B C"})") << false << QByteArray() << error
        << "Odd number of hex digits (3)" << false << QByteArray() << "";
    QTest::newRow("hex with prefix") << "HexSource" << QByteArray(R"({"hexdata": "0x1F"})") << false
                                     << QByteArray() << error << "Not a hex digit at position 2" << false
                                     << QByteArray() << "";
    QTest::newRow("hex no digit") << "HexSource" << QByteArray(R"({"hexdata": "xyz!"})") << false
                                  << QByteArray() << error << "Not a hex digit at position 1" << false
                                  << QByteArray() << "";
    QTest::newRow("hex beyond Latin-1")
        << "HexSource" << QByteArray(R"({"hexdata": "AĀB"})") << false << QByteArray() << error
        << "Not a hex digit at position 2" << false << QByteArray() << "";
    QTest::newRow("hex result unconnected")
        << "HEX Result" << QByteArray() << false << QByteArray() << missing << "Missing input: Data" << false
        << QByteArray() << "";
    QTest::newRow("hex result empty") << "HEX Result" << QByteArray() << true << QByteArray() << ok << ""
                                      << false << QByteArray() << "(0 bytes)";
    QTest::newRow("hex result 20 bytes")
        << "HEX Result" << QByteArray() << true
        << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f10111213") << ok << "" << false
        << QByteArray() << "00010203 04050607 08090A0B 0C0D0E0F\n10111213\n(20 bytes)";
    QTest::newRow("text result unconnected")
        << "Text Result" << QByteArray() << false << QByteArray() << missing << "Missing input: Data" << false
        << QByteArray() << "";
    QTest::newRow("text result 130 characters")
        << "Text Result" << QByteArray() << true << QByteArray(130, 'a') << ok << "" << false << QByteArray()
        << QString(64, QLatin1Char('a')) + "\n" + QString(64, QLatin1Char('a')) + "\naa";
    QTest::newRow("text result two line breaks")
        << "Text Result" << QByteArray() << true << QByteArray("\n\n") << ok << "" << false << QByteArray()
        << "\n\n";
    QTest::newRow("text result invalid UTF-8")
        << "Text Result" << QByteArray() << true << QByteArray("a\xff") << ok << "" << false << QByteArray()
        << QStringLiteral("a\uFFFD");
}

void TestSources::compute()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, options);
    QFETCH(bool, feed);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, hasOutput);
    QFETCH(QByteArray, outputHex);
    QFETCH(QString, shown);

    auto model = registry.create(type);
    if (!options.isEmpty())
        model->restore(QJsonObject {{"name", type}, {"options", json(options)}});
    if (feed)
        model->setInput(0, input);
    else if (model->portCount(PortType::In) > 0)
        model->setInput(0, std::nullopt);
    QCOMPARE(model->status(), status);
    QCOMPARE(model->statusMessage(), message);
    QCOMPARE(model->output(0).has_value(), hasOutput);
    if (hasOutput)
        QCOMPARE(model->output(0)->toHex(), outputHex);
    if (QLabel *label = display(*model))
        QCOMPARE(label->text(), shown);
}

void TestSources::code_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("helpers");
    QTest::addColumn<QStringList>("imports");

    QTest::newRow("text C++") << "Text Source" << QByteArray() << int(Cpp)
                              << QStringList {R"(bytes out0 = str("Hello");)"} << QStringList()
                              << QStringList();
    QTest::newRow("text quoted C++") << "Text Source" << QByteArray(R"({"text": "say \"é\"\n"})") << int(Cpp)
                                     << QStringList {R"(bytes out0 = str("say \"\303\251\"\n");)"}
                                     << QStringList() << QStringList();
    QTest::newRow("text quoted Python")
        << "Text Source" << QByteArray(R"({"text": "say \"é\" %1"})") << int(Python)
        << QStringList {R"(out0 = "say \"\xe9\" %1".encode())"} << QStringList() << QStringList();
    QTest::newRow("hex C++") << "HexSource" << QByteArray(R"({"hexdata": "A B C D"})") << int(Cpp)
                             << QStringList {R"(bytes out0 = from_hex("abcd");)"} << QStringList()
                             << QStringList();
    QTest::newRow("hex Python") << "HexSource" << QByteArray(R"({"hexdata": "FF"})") << int(Python)
                                << QStringList {R"(out0 = bytes.fromhex("ff"))"} << QStringList()
                                << QStringList();
    // Text that is not hex reaches the program as it is, which then fails as the element does.
    QTest::newRow("bad hex C++") << "HexSource" << QByteArray(R"({"hexdata": "0x\"%1"})") << int(Cpp)
                                 << QStringList {R"(bytes out0 = from_hex("0x\"%1");)"} << QStringList()
                                 << QStringList();
    QTest::newRow("bad hex Python") << "HexSource" << QByteArray(R"({"hexdata": "a b c"})") << int(Python)
                                    << QStringList {R"(out0 = from_hex("a b c".encode()))"}
                                    << QStringList {"hex"} << QStringList();
    QTest::newRow("random C++") << "Random Bytes" << QByteArray(R"({"length": 32})") << int(Cpp)
                                << QStringList {"bytes out0 = random_bytes(32);"} << QStringList {"random"}
                                << QStringList();
    QTest::newRow("random Python") << "Random Bytes" << QByteArray(R"({"length": 7})") << int(Python)
                                   << QStringList {"out0 = os.urandom(7)"} << QStringList()
                                   << QStringList {"import os"};
    QTest::newRow("hex result C++") << "HEX Result" << QByteArray() << int(Cpp)
                                    << QStringList {R"(std::cout << "in0 = " << to_hex(in0) << std::endl;)"}
                                    << QStringList() << QStringList();
    QTest::newRow("hex result Python")
        << "HEX Result" << QByteArray() << int(Python) << QStringList {R"(print("in0 =", in0.hex().upper()))"}
        << QStringList() << QStringList();
    QTest::newRow("text result C++") << "Text Result" << QByteArray() << int(Cpp)
                                     << QStringList {R"(std::cout << "in0 = " << text(in0) << std::endl;)"}
                                     << QStringList() << QStringList();
    QTest::newRow("text result Python")
        << "Text Result" << QByteArray() << int(Python)
        << QStringList {R"(print("in0 =", in0.decode(errors="replace")))"} << QStringList() << QStringList();
}

void TestSources::code()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, options);
    QFETCH(int, language);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, helpers);
    QFETCH(QStringList, imports);

    auto model = registry.create(type);
    if (!options.isEmpty())
        model->restore(QJsonObject {{"name", type}, {"options", json(options)}});
    auto *crypto = dynamic_cast<CryptoModel *>(model.get());
    QVERIFY(crypto);
    CodeWriter writer;
    writer.language = CodeLanguage(language);
    for (unsigned i = 0; i < model->portCount(PortType::In); ++i)
        writer.inputs << QStringLiteral("in%1").arg(i);
    for (unsigned i = 0; i < model->portCount(PortType::Out); ++i)
        writer.outputs << QStringLiteral("out%1").arg(i);
    crypto->spec.codegen(*crypto, writer);
    QCOMPARE(writer.lines, lines);
    QCOMPARE(writer.helpers, QSet<QString>(helpers.cbegin(), helpers.cend()));
    QCOMPARE(writer.imports, QSet<QString>(imports.cbegin(), imports.cend()));
}

void TestSources::hexDumpText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<QString>("text");

    QByteArray sixteen;
    for (int i = 0; i < 17; ++i)
        sixteen.append(char(i));
    QTest::newRow("sixteen bytes") << sixteen.left(16) << qsizetype(-1)
                                   << "00010203 04050607 08090A0B 0C0D0E0F\n(16 bytes)";
    QTest::newRow("seventeen bytes") << sixteen << qsizetype(-1)
                                     << "00010203 04050607 08090A0B 0C0D0E0F\n10\n(17 bytes)";
    QTest::newRow("five bytes") << sixteen.left(5) << qsizetype(-1) << "00010203 04\n(5 bytes)";
    QTest::newRow("four bytes, no trailing blank")
        << sixteen.left(4) << qsizetype(-1) << "00010203\n(4 bytes)";
    QTest::newRow("one byte") << QByteArray("\xfe") << qsizetype(-1) << "FE\n(1 bytes)";
    QTest::newRow("nothing") << QByteArray() << qsizetype(-1) << "(0 bytes)";
    QTest::newRow("within the limit") << sixteen.left(5) << qsizetype(5) << "00010203 04\n(5 bytes)";
    QTest::newRow("beyond the limit")
        << sixteen << qsizetype(4) << "00010203\n… 13 more bytes not shown\n(17 bytes)";
    QTest::newRow("limit zero") << sixteen << qsizetype(0) << "… 17 more bytes not shown\n(17 bytes)";
}

void TestSources::hexDumpText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, limit);
    QFETCH(QString, text);
    QCOMPARE(hexDump(bytes, limit), text);
}

void TestSources::wrappedTextLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << qsizetype(-1) << "";
    QTest::newRow("exactly 64") << QByteArray(64, 'b') << qsizetype(-1) << QString(64, QLatin1Char('b'));
    QTest::newRow("65 characters, not bytes")
        << QString(65, QChar(0xe9)).toUtf8() << qsizetype(-1)
        << QString(64, QChar(0xe9)) + QStringLiteral("\n") + QChar(0xe9);
    QTest::newRow("a character of two units stays whole")
        << (QString(63, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F511") + QStringLiteral("b")).toUtf8()
        << qsizetype(-1)
        << QString(63, QLatin1Char('a')) + QStringLiteral("\n") + QString::fromUcs4(U"\U0001F511b");
    QTest::newRow("cut inside a character")
        << QByteArray("a\xc3\xa9") << qsizetype(2) << "a\n… 2 more bytes not shown";
    QTest::newRow("bounded line breaks")
        << QByteArray("x\n").repeated(70) << qsizetype(4096)
        << QString(QStringLiteral("x\n")).repeated(64) + QStringLiteral("… 13 more bytes not shown");
    QTest::newRow("bounded bytes") << QByteArray(100, 'c') << qsizetype(70)
                                   << QString(64, QLatin1Char('c'))
            + QStringLiteral("\ncccccc\n… 30 more bytes not shown");
}

void TestSources::wrappedTextLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, limit);
    QFETCH(QString, text);
    QCOMPARE(wrappedText(bytes, limit), text);
}

void TestSources::randomBytesKeepsItsBytes()
{
    auto model = registry.create(QStringLiteral("Random Bytes"));
    auto *crypto = static_cast<CryptoModel *>(model.get());
    const QByteArray first = *model->output(0);
    QCOMPARE(first.size(), 16);
    QCOMPARE(crypto->state, first);
    model->setInput(0, QByteArray("ignored")); // no inputs: nothing happens
    QCOMPARE(*model->output(0), first);

    auto *length = model->detailsWidget()->findChild<QSpinBox *>();
    QCOMPARE(length->minimum(), 1);
    QCOMPARE(length->maximum(), 65536);
    length->setValue(32);
    const QByteArray longer = *model->output(0);
    QCOMPARE(longer.size(), 32);
    QVERIFY(!longer.startsWith(first));
    length->setValue(16);
    QVERIFY(*model->output(0) != first);
    QCOMPARE(model->output(0)->size(), 16);

    const QByteArray before = *model->output(0);
    auto *regenerate = model->detailsWidget()->findChild<QPushButton *>();
    QCOMPARE(regenerate->text(), QStringLiteral("Regenerate"));
    regenerate->click();
    QCOMPARE(model->output(0)->size(), 16);
    QVERIFY(*model->output(0) != before);
    QVERIFY(crypto->stateTag.isEmpty());
}

void TestSources::randomBytesSurvivesSaving()
{
    auto model = registry.create(QStringLiteral("Random Bytes"));
    model->detailsWidget()->findChild<QSpinBox *>()->setValue(24);
    const QByteArray bytes = *model->output(0);
    const QJsonObject saved = model->save();
    QCOMPARE(saved.value(QStringLiteral("state")).toString(), QString::fromLatin1(bytes.toHex()));

    auto reopened = registry.create(QStringLiteral("Random Bytes"));
    reopened->restore(saved);
    QCOMPARE(*reopened->output(0), bytes);
    QCOMPARE(reopened->save(), saved);

    // A length this element cannot take keeps the saved bytes and reports the option.
    QJsonObject tooLong = saved;
    tooLong.insert(QStringLiteral("options"), QJsonObject {{QStringLiteral("length"), 100000}});
    auto third = registry.create(QStringLiteral("Random Bytes"));
    third->restore(tooLong);
    QCOMPARE(third->status(), int(NodeModel::Error));
    QVERIFY(third->statusMessage().contains(QStringLiteral("“length”")));
    QCOMPARE(third->save(), tooLong);
}

void TestSources::largeValuesThroughDisplays_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("lastLine");
    QTest::newRow("HEX Result") << "HEX Result"
                                << "(10485760 bytes)";
    QTest::newRow("Text Result") << "Text Result"
                                 << "… 10481664 more bytes not shown";
}

void TestSources::largeValuesThroughDisplays()
{
    QFETCH(QString, type);
    QFETCH(QString, lastLine);

    const QByteArray big(10 * 1024 * 1024, 'Z');
    auto model = registry.create(type);
    QElapsedTimer timer;
    timer.start();
    model->setInput(0, big);
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(model->status(), int(NodeModel::Ok));
    const QString text = display(*model)->text();
    QVERIFY(text.size() < 10000);
    QCOMPARE(text.split(QLatin1Char('\n')).constLast(), lastLine);
    QVERIFY(text.contains(QStringLiteral(" more bytes not shown")));
}

TEMBRIX_TEST(TestSources)
#include "tst_sources.moc"
