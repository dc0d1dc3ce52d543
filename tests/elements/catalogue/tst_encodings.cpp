#include "ElementTestSupport.h"
#include "elements/catalogue/EncodingNodes.h"
#include "elements/code/CodeWriter.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/ValueSizeLimit.h"
#include "support/TestRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>

using graph::NodeModel;
using graph::PortType;

class TestEncodings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void elementTypes_data();
    void elementTypes();
    void compute_data();
    void compute();
    void base64RoundTrip_data();
    void base64RoundTrip();
    void sliceShowsToEnd();
    void concatenateRefusesAboveTheSizeLimit();
    void code_data();
    void code();
    void decodeHex_data();
    void decodeHex();

private:
    std::unique_ptr<NodeModel> element(const QString &type, const QByteArray &options);
    graph::ModelRegistry registry;
};

void TestEncodings::initTestCase()
{
    loadProviders();
    registerEncoding(registry);
}

std::unique_ptr<NodeModel> TestEncodings::element(const QString &type, const QByteArray &options)
{
    auto model = registry.create(type);
    if (model && !options.isEmpty())
        model->restore(QJsonObject {{"name", type}, {"options", json(options)}});
    return model;
}

void TestEncodings::elementTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QByteArray>("options");

    QTest::newRow("Base64 Encode") << "Base64 Encode" << QStringList {"Data"} << QStringList {"Base64 text"}
                                   << QByteArray("{}");
    QTest::newRow("Base64 Decode") << "Base64 Decode" << QStringList {"Base64 text"} << QStringList {"Data"}
                                   << QByteArray("{}");
    QTest::newRow("Hex Encode") << "Hex Encode" << QStringList {"Data"} << QStringList {"Hex text"}
                                << QByteArray("{}");
    QTest::newRow("Hex Decode") << "Hex Decode" << QStringList {"Hex text"} << QStringList {"Data"}
                                << QByteArray("{}");
    QTest::newRow("Concatenate") << "Concatenate" << QStringList {"A", "B"} << QStringList {"A || B"}
                                 << QByteArray("{}");
    QTest::newRow("XOR") << "XOR" << QStringList {"A", "B"} << QStringList {"A xor B"}
                         << QByteArray(R"({"repeat": false})");
    QTest::newRow("Slice") << "Slice" << QStringList {"Data"} << QStringList {"Slice"}
                           << QByteArray(R"({"offset": 0, "length": -1})");
}

void TestEncodings::elementTypes()
{
    QFETCH(QString, type);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, outputs);
    QFETCH(QByteArray, options);

    QCOMPARE(registry.names().size(), 7);
    QCOMPARE(registry.category(type), QStringLiteral("Encoding"));
    auto model = registry.create(type);
    QVERIFY(model);
    QCOMPARE(model->caption(), type);
    QCOMPARE(labels(*model, PortType::In), inputs);
    QCOMPARE(labels(*model, PortType::Out), outputs);
    for (int i = 0; i < inputs.size(); ++i)
        QVERIFY(!model->isInputOptional(i));
    QCOMPARE(model->save().value(QStringLiteral("options")).toObject(), json(options));
    QCOMPARE(model->status(), int(NodeModel::MissingInput));
    QCOMPARE(model->statusMessage(), QStringLiteral("Missing input: ") + inputs.first());
    auto *crypto = dynamic_cast<CryptoModel *>(model.get());
    QVERIFY(crypto && crypto->spec.codegen && !crypto->spec.summary);
}

void TestEncodings::compute_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<QString>("message"); // empty: Ok
    QTest::addColumn<QByteArray>("expected");

    const QByteArray none;
    const QString ok;
    const QString notBase64 = QStringLiteral("Input is not valid Base64");
    const auto hex = [](const char *digits) { return QByteArray::fromHex(digits); };

    QTest::newRow("base64 encode empty") << "Base64 Encode" << none << none << none << ok << QByteArray("");
    QTest::newRow("base64 encode f") << "Base64 Encode" << none << QByteArray("f") << none << ok
                                     << QByteArray("Zg==");
    QTest::newRow("base64 encode fo")
        << "Base64 Encode" << none << QByteArray("fo") << none << ok << QByteArray("Zm8=");
    QTest::newRow("base64 encode foo")
        << "Base64 Encode" << none << QByteArray("foo") << none << ok << QByteArray("Zm9v");
    QTest::newRow("base64 encode standard alphabet")
        << "Base64 Encode" << none << hex("fbff") << none << ok << QByteArray("+/8=");

    QTest::newRow("base64 decode foobar")
        << "Base64 Decode" << none << QByteArray("Zm9vYmFy") << none << ok << QByteArray("foobar");
    QTest::newRow("base64 decode CR LF lines")
        << "Base64 Decode" << none << QByteArray("Zm9v\r\nYmFy\r\n") << none << ok << QByteArray("foobar");
    QTest::newRow("base64 decode tabs and blanks")
        << "Base64 Decode" << none << QByteArray("\tZm 9v\tYg==  ") << none << ok << QByteArray("foob");
    QTest::newRow("base64 decode empty")
        << "Base64 Decode" << none << QByteArray("") << none << ok << QByteArray("");
    QTest::newRow("base64 decode white space only")
        << "Base64 Decode" << none << QByteArray(" \r\n\t") << none << ok << QByteArray("");
    QTest::newRow("base64 decode without padding")
        << "Base64 Decode" << none << QByteArray("Zm8") << none << ok << QByteArray("fo");
    QTest::newRow("base64 decode plus and slash")
        << "Base64 Decode" << none << QByteArray("+/8=") << none << ok << hex("fbff");
    QTest::newRow("base64 one letter")
        << "Base64 Decode" << none << QByteArray("Z") << none << notBase64 << none;
    QTest::newRow("base64 five letters")
        << "Base64 Decode" << none << QByteArray("Zm9vY") << none << notBase64 << none;
    QTest::newRow("base64 five letters over lines")
        << "Base64 Decode" << none << QByteArray("Zm9v\r\nY") << none << notBase64 << none;
    QTest::newRow("base64 url-safe minus")
        << "Base64 Decode" << none << QByteArray("-_8=") << none << notBase64 << none;
    QTest::newRow("base64 url-safe underscore")
        << "Base64 Decode" << none << QByteArray("Zm9_") << none << notBase64 << none;
    QTest::newRow("base64 foreign character")
        << "Base64 Decode" << none << QByteArray("Zm9v!") << none << notBase64 << none;
    QTest::newRow("base64 non-ASCII byte") << "Base64 Decode" << none
                                           << QByteArray("Zm\xc3\xa9"
                                                         "9v")
                                           << none << notBase64 << none;
    QTest::newRow("base64 padding inside")
        << "Base64 Decode" << none << QByteArray("Zg==Zg==") << none << notBase64 << none;
    QTest::newRow("base64 short padding")
        << "Base64 Decode" << none << QByteArray("Zg=") << none << notBase64 << none;
    QTest::newRow("base64 three padding")
        << "Base64 Decode" << none << QByteArray("Zg===") << none << notBase64 << none;
    QTest::newRow("base64 padding only")
        << "Base64 Decode" << none << QByteArray("====") << none << notBase64 << none;
    QTest::newRow("base64 vertical tab is not white space")
        << "Base64 Decode" << none << QByteArray("Zm9v\v") << none << notBase64 << none;

    QTest::newRow("hex encode lower case")
        << "Hex Encode" << none << hex("00abCDef10") << none << ok << QByteArray("00abcdef10");
    QTest::newRow("hex encode empty") << "Hex Encode" << none << none << none << ok << QByteArray("");
    QTest::newRow("hex decode mixed case")
        << "Hex Decode" << none << QByteArray("AbcD0f") << none << ok << hex("abcd0f");
    QTest::newRow("hex decode white space")
        << "Hex Decode" << none << QByteArray(" ab\tCD\r\n") << none << ok << hex("abcd");
    QTest::newRow("hex decode refuses a foreign character")
        << "Hex Decode" << none << QByteArray("xyz") << none << "Not a hex digit at position 1" << none;
    QTest::newRow("hex decode refuses odd digits")
        << "Hex Decode" << none << QByteArray("abc") << none << "Odd number of hex digits (3)" << none;

    QTest::newRow("concatenate") << "Concatenate" << none << QByteArray("ab") << QByteArray("cd") << ok
                                 << QByteArray("abcd");
    QTest::newRow("concatenate empties")
        << "Concatenate" << none << QByteArray("") << QByteArray("") << ok << QByteArray("");

    const QByteArray repeat(R"({"repeat": true})");
    QTest::newRow("xor equal lengths")
        << "XOR" << none << hex("0f0ff0") << hex("f0f1f0") << ok << hex("fffe00");
    QTest::newRow("xor lengths 5 and 3") << "XOR" << none << hex("0102030405") << hex("ffffff")
                                         << "Inputs have different lengths (5 and 3 bytes)" << none;
    QTest::newRow("xor lengths 3 and 5") << "XOR" << none << hex("ffffff") << hex("0102030405")
                                         << "Inputs have different lengths (5 and 3 bytes)" << none;
    QTest::newRow("xor repeat") << "XOR" << repeat << hex("010203") << hex("0000000000") << ok
                                << hex("0102030102");
    QTest::newRow("xor repeat longer A")
        << "XOR" << repeat << hex("ffffffffff") << hex("0f00") << ok << hex("f0fff0fff0");
    QTest::newRow("xor empty without repeat") << "XOR" << none << hex("0102") << QByteArray("")
                                              << "Inputs have different lengths (2 and 0 bytes)" << none;
    QTest::newRow("xor empty with repeat")
        << "XOR" << repeat << QByteArray("") << hex("0102") << ok << hex("0102");
    QTest::newRow("xor both empty") << "XOR" << none << QByteArray("") << QByteArray("") << ok
                                    << QByteArray("");

    const QByteArray ten = hex("00010203040506070809");
    QTest::newRow("slice default whole") << "Slice" << none << ten << none << ok << ten;
    QTest::newRow("slice offset at end")
        << "Slice" << QByteArray(R"({"offset": 10})") << ten << none << ok << QByteArray("");
    QTest::newRow("slice offset past end") << "Slice" << QByteArray(R"({"offset": 11})") << ten << none
                                           << "Offset is past the end of the data (10 bytes)" << none;
    QTest::newRow("slice length past end") << "Slice" << QByteArray(R"({"offset": 4, "length": 100})") << ten
                                           << none << ok << hex("040506070809");
    QTest::newRow("slice offset and length")
        << "Slice" << QByteArray(R"({"offset": 4, "length": 2})") << ten << none << ok << hex("0405");
    QTest::newRow("slice length zero")
        << "Slice" << QByteArray(R"({"offset": 1, "length": 0})") << ten << none << ok << QByteArray("");
}

void TestEncodings::compute()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, options);
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(QString, message);
    QFETCH(QByteArray, expected);

    auto model = element(type, options);
    model->setInput(0, a);
    if (model->portCount(PortType::In) > 1)
        model->setInput(1, b);
    QCOMPARE(model->statusMessage(), message);
    QCOMPARE(model->status(), int(message.isEmpty() ? NodeModel::Ok : NodeModel::Error));
    QCOMPARE(model->output(0).has_value(), message.isEmpty());
    if (message.isEmpty())
        QCOMPARE(model->output(0)->toHex(), expected.toHex());
}

void TestEncodings::base64RoundTrip_data()
{
    QTest::addColumn<QByteArray>("data");
    for (int length = 0; length <= 7; ++length)
        QTest::addRow("%d bytes", length) << randomBytes(length);
    QTest::newRow("every byte") << [] {
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        return all;
    }();
}

void TestEncodings::base64RoundTrip()
{
    QFETCH(QByteArray, data);
    auto encode = element(QStringLiteral("Base64 Encode"), {});
    auto decode = element(QStringLiteral("Base64 Decode"), {});
    encode->setInput(0, data);
    QVERIFY(encode->output(0).has_value());
    decode->setInput(0, encode->output(0));
    QCOMPARE(decode->statusMessage(), QString());
    QCOMPARE(decode->output(0)->toHex(), data.toHex());
}

void TestEncodings::sliceShowsToEnd()
{
    auto model = element(QStringLiteral("Slice"), {});
    auto *length = model->detailsWidget()->findChildren<QSpinBox *>().value(1);
    QVERIFY(length);
    QCOMPARE(length->minimum(), -1);
    QCOMPARE(length->maximum(), 16777216);
    QCOMPARE(length->text(), QStringLiteral("to end"));
}

// Refused before the joined value is made: a chain of these doubles at every step.
void TestEncodings::concatenateRefusesAboveTheSizeLimit()
{
    const qint64 saved = valueSizeLimit();
    setValueSizeLimit(10);
    const auto restoreLimit = qScopeGuard([saved] { setValueSizeLimit(saved); });
    auto model = element(QStringLiteral("Concatenate"), {});
    model->setInput(0, QByteArray("01234"));
    model->setInput(1, QByteArray("56789"));
    QCOMPARE(model->status(), int(NodeModel::Ok));
    QCOMPARE(*model->output(0), QByteArray("0123456789"));
    model->setInput(1, QByteArray("56789A"));
    QCOMPARE(model->status(), int(NodeModel::Error));
    QCOMPARE(model->statusMessage(),
             QStringLiteral("The result would be 11 bytes; values above 10 bytes are refused (setting "
                            "“elements/maxValueBytes”)"));
    QVERIFY(!model->output(0).has_value());
}

void TestEncodings::code_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("helpers");
    QTest::addColumn<QStringList>("imports");

    const QByteArray none;
    const QStringList nothing;
    const QStringList base64Import {"import base64"};
    QTest::newRow("base64 encode C++")
        << "Base64 Encode" << none << int(Cpp) << "bytes out = base64_encode(a);" << QStringList {"base64"}
        << nothing;
    QTest::newRow("base64 encode Python")
        << "Base64 Encode" << none << int(Python) << "out = base64.b64encode(a)" << nothing << base64Import;
    QTest::newRow("base64 decode C++")
        << "Base64 Decode" << none << int(Cpp) << "bytes out = base64_decode(a);" << QStringList {"base64"}
        << nothing;
    QTest::newRow("base64 decode Python") << "Base64 Decode" << none << int(Python)
                                          << "out = base64_decode(a)" << QStringList {"base64"} << nothing;
    QTest::newRow("hex encode C++") << "Hex Encode" << none << int(Cpp)
                                    << "bytes out = str(to_hex(a, false));" << nothing << nothing;
    QTest::newRow("hex encode Python")
        << "Hex Encode" << none << int(Python) << "out = a.hex().encode()" << nothing << nothing;
    QTest::newRow("hex decode C++") << "Hex Decode" << none << int(Cpp) << "bytes out = from_hex(text(a));"
                                    << nothing << nothing;
    QTest::newRow("hex decode Python")
        << "Hex Decode" << none << int(Python) << "out = from_hex(a)" << QStringList {"hex"} << nothing;
    QTest::newRow("concatenate C++") << "Concatenate" << none << int(Cpp) << "bytes out = concat(a, b);"
                                     << QStringList {"concat"} << nothing;
    QTest::newRow("concatenate Python")
        << "Concatenate" << none << int(Python) << "out = a + b" << nothing << nothing;
    QTest::newRow("xor C++") << "XOR" << none << int(Cpp) << "bytes out = xor_bytes(a, b);"
                             << QStringList {"xor"} << nothing;
    QTest::newRow("xor repeat C++") << "XOR" << QByteArray(R"({"repeat": true})") << int(Cpp)
                                    << "bytes out = xor_bytes(a, b, true);" << QStringList {"xor"} << nothing;
    QTest::newRow("xor repeat Python")
        << "XOR" << QByteArray(R"({"repeat": true})") << int(Python) << "out = xor_bytes(a, b, repeat=True)"
        << QStringList {"xor"} << nothing;
    QTest::newRow("slice to end C++") << "Slice" << QByteArray(R"({"offset": 3})") << int(Cpp)
                                      << "bytes out = slice(a, 3);" << QStringList {"slice"} << nothing;
    QTest::newRow("slice C++") << "Slice" << QByteArray(R"({"offset": 4, "length": 2})") << int(Cpp)
                               << "bytes out = slice(a, 4, 2);" << QStringList {"slice"} << nothing;
    QTest::newRow("slice to end Python") << "Slice" << QByteArray(R"({"offset": 3})") << int(Python)
                                         << "out = slice(a, 3)" << QStringList {"slice"} << nothing;
    QTest::newRow("slice Python") << "Slice" << QByteArray(R"({"offset": 4, "length": 2})") << int(Python)
                                  << "out = slice(a, 4, 2)" << QStringList {"slice"} << nothing;
}

void TestEncodings::code()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, options);
    QFETCH(int, language);
    QFETCH(QString, line);
    QFETCH(QStringList, helpers);
    QFETCH(QStringList, imports);

    auto model = element(type, options);
    auto *crypto = dynamic_cast<CryptoModel *>(model.get());
    QVERIFY(crypto);
    CodeWriter writer;
    writer.language = CodeLanguage(language);
    writer.inputs = QStringList {"a", "b"}.mid(0, int(model->portCount(PortType::In)));
    writer.outputs = {"out"};
    crypto->spec.codegen(*crypto, writer);
    QCOMPARE(writer.lines, QStringList {line});
    QStringList gotHelpers = writer.helpers.values();
    QStringList gotImports = writer.imports.values();
    gotHelpers.sort();
    gotImports.sort();
    QCOMPARE(gotHelpers, helpers);
    QCOMPARE(gotImports, imports);
}

void TestEncodings::decodeHex_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // empty: decodes

    QTest::newRow("empty") << QByteArray("") << QByteArray("") << "";
    QTest::newRow("mixed case") << QByteArray("aBcD") << QByteArray::fromHex("abcd") << "";
    QTest::newRow("blank between pairs") << QByteArray("ab cd") << QByteArray::fromHex("abcd") << "";
    QTest::newRow("line break inside a pair") << QByteArray("a\nb") << QByteArray::fromHex("ab") << "";
    QTest::newRow("every ASCII white space")
        << QByteArray(" \t\n\r\f\vAB\ncd\v") << QByteArray::fromHex("abcd") << "";
    QTest::newRow("prefix 0x") << QByteArray("0x1234") << QByteArray() << "Not a hex digit at position 2";
    QTest::newRow("odd count") << QByteArray("abc") << QByteArray() << "Odd number of hex digits (3)";
    QTest::newRow("odd count after blanks")
        << QByteArray("a b c") << QByteArray() << "Odd number of hex digits (3)";
    QTest::newRow("no digit") << QByteArray("zz") << QByteArray() << "Not a hex digit at position 1";
    QTest::newRow("sign") << QByteArray("+12") << QByteArray() << "Not a hex digit at position 1";
    QTest::newRow("colon separator") << QByteArray("ab:cd") << QByteArray()
                                     << "Not a hex digit at position 3";
    QTest::newRow("NUL byte") << QByteArray("ab\0cd", 5) << QByteArray() << "Not a hex digit at position 3";
    QTest::newRow("non-breaking space is not white space") << QByteArray("ab\xc2\xa0"
                                                                         "cd")
                                                           << QByteArray() << "Not a hex digit at position 3";
    QTest::newRow("position counts bytes") << QByteArray("\xc3\xa9"
                                                         "ab")
                                           << QByteArray() << "Not a hex digit at position 1";
    QTest::newRow("bad digit before the odd count")
        << QByteArray("abc g") << QByteArray() << "Not a hex digit at position 5";
}

void TestEncodings::decodeHex()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);

    try {
        const QByteArray decoded = ::decodeHex(text);
        QVERIFY2(error.isEmpty(), "decoded where it should fail");
        QCOMPARE(decoded, bytes);
    } catch (const std::runtime_error &failure) {
        QCOMPARE(QString::fromUtf8(failure.what()), error);
    }
}

TEMBRIX_TEST(TestEncodings)
#include "tst_encodings.moc"
