#include "elements/code/CodeWriter.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QTest>

#include <openssl/err.h>
#include <openssl/provider.h>

class TestCodeWriter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void literal_data();
    void literal();
    void ports_data();
    void ports();
    void comment();
    void hexAssignment_data();
    void hexAssignment();
    void unsupported_data();
    void unsupported();
    void unsupportedAfterStatements();
    void bytesAssignment_data();
    void bytesAssignment();
    void legacyProvider_data();
    void legacyProvider();
    void unsupportedCpp_data();
    void unsupportedCpp();
    void failure_data();
    void failure();
    void fillTemplate_data();
    void fillTemplate();
    void commentText_data();
    void commentText();
};

void TestCodeWriter::initTestCase()
{
    loadProviders();
}

void TestCodeWriter::literal_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("literal");

    for (const int language : {int(Cpp), int(Python)}) {
        const QByteArray tag = language == Cpp ? "C++ " : "Python ";
        QTest::newRow(tag + "empty") << language << QByteArray() << R"("")";
        QTest::newRow(tag + "quotes and line feed")
            << language << QByteArray("say \"hi\"\n") << R"("say \"hi\"\n")";
        QTest::newRow(tag + "backslash and tab") << language << QByteArray("a\\b\tc") << R"("a\\b\tc")";
        QTest::newRow(tag + "DEL stands for itself") << language << QByteArray("\x7f") << "\"\x7f\"";
        QTest::newRow(tag + "unit separator") << language << QByteArray("\x1f") << R"("\037")";
        QTest::newRow(tag + "carriage return and NUL")
            << language << QByteArray("\r\0x", 3) << R"("\015\000x")";
        QTest::newRow(tag + "percent signs") << language << QByteArray("%1 %2") << R"("%1 %2")";
        QTest::newRow(tag + "lone question mark") << language << QByteArray("a?b") << R"("a?b")";
    }
    // "??=" and its kind are trigraphs, which C++ compilers warn about; Python has none.
    QTest::newRow("C++ trigraph") << int(Cpp) << QByteArray("a?\?=b?\?\?/") << R"("a?\?=b?\?\?/")";
    QTest::newRow("Python trigraph") << int(Python) << QByteArray("a?\?=b") << R"("a??=b")";
    QTest::newRow("C++ UTF-8") << int(Cpp) << QByteArray("\xc3\xa9") << R"("\303\251")";
    // Python literals hold the characters as escapes, so that the program text is pure ASCII:
    // an editor shows NBSP as a blank and the line and paragraph separators as line breaks.
    QTest::newRow("Python UTF-8") << int(Python) << QByteArray("\xc3\xa9") << R"("\xe9")";
    QTest::newRow("C++ invalid UTF-8") << int(Cpp) << QByteArray("\xff") << R"("\377")";
    QTest::newRow("Python invalid UTF-8") << int(Python) << QByteArray("\xff") << R"("\ufffd")";
    QTest::newRow("Python NBSP") << int(Python)
                                 << QByteArray("a\xc2\xa0"
                                               "b")
                                 << R"("a\xa0b")";
    QTest::newRow("Python line separator") << int(Python) << QByteArray("\xe2\x80\xa8") << R"("\u2028")";
    QTest::newRow("Python beyond the BMP")
        << int(Python) << QByteArray("\xf0\x9f\x94\x91") << R"("\U0001f511")";
    QTest::newRow("C++ line separator") << int(Cpp) << QByteArray("\xe2\x80\xa8") << R"("\342\200\250")";
}

void TestCodeWriter::literal()
{
    QFETCH(int, language);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, literal);

    CodeWriter writer;
    writer.language = CodeLanguage(language);
    QCOMPARE(writer.literal(bytes), literal);
    QVERIFY(writer.lines.isEmpty());
    for (const QChar c : literal)
        QVERIFY2(c.unicode() < 0x80, qPrintable(literal));
}

void TestCodeWriter::ports_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("has");
    QTest::addColumn<QString>("input");

    for (const int language : {int(Cpp), int(Python)}) {
        const QByteArray tag = language == Cpp ? "C++ " : "Python ";
        const QString empty = language == Cpp ? QStringLiteral("bytes()") : QStringLiteral("b\"\"");
        QTest::newRow(tag + "connected") << language << 0 << true << "key";
        QTest::newRow(tag + "unconnected") << language << 1 << false << empty;
        QTest::newRow(tag + "past the end") << language << 2 << false << empty;
        QTest::newRow(tag + "negative") << language << -1 << false << empty;
    }
}

void TestCodeWriter::ports()
{
    QFETCH(int, language);
    QFETCH(int, index);
    QFETCH(bool, has);
    QFETCH(QString, input);

    CodeWriter writer;
    writer.language = CodeLanguage(language);
    writer.inputs = {QStringLiteral("key"), QString()};
    writer.outputs = {QStringLiteral("out")};
    QCOMPARE(writer.hasInput(index), has);
    QCOMPARE(writer.input(index), input);
    QCOMPARE(writer.output(0), QStringLiteral("out"));
    QCOMPARE(writer.output(1), QString());
    QCOMPARE(writer.output(-1), QString());
}

void TestCodeWriter::comment()
{
    CodeWriter cpp;
    cpp.comment(QStringLiteral("note"));
    cpp.line(QStringLiteral("x();"));
    QCOMPARE(cpp.lines, (QStringList {"// note", "x();"}));
    CodeWriter python;
    python.language = Python;
    python.comment(QStringLiteral("note"));
    QCOMPARE(python.lines, QStringList {"# note"});
}

void TestCodeWriter::hexAssignment_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    const QByteArray full(32, '\xab');
    const QString fullHex = QString::fromLatin1(full.toHex());
    QTest::newRow("C++ empty") << int(Cpp) << QByteArray() << QStringList {R"(bytes out = from_hex("");)"};
    QTest::newRow("Python 64 digits on one line")
        << int(Python) << full << QStringList {QStringLiteral("out = bytes.fromhex(\"%1\")").arg(fullHex)};
    QTest::newRow("C++ a longer value in lines of 64 digits")
        << int(Cpp) << full + QByteArray("\x01", 1)
        << QStringList {"bytes out = from_hex(", QStringLiteral("    \"%1\"").arg(fullHex), "    \"01\");"};
    QTest::newRow("Python two full lines")
        << int(Python) << full + full
        << QStringList {"out = bytes.fromhex(", QStringLiteral("    \"%1\"").arg(fullHex),
                        QStringLiteral("    \"%1\")").arg(fullHex)};
}

void TestCodeWriter::hexAssignment()
{
    QFETCH(int, language);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    CodeWriter writer;
    writer.language = CodeLanguage(language);
    writer.outputs = {QStringLiteral("out")};
    writeHexAssignment(writer, bytes, 0);
    QCOMPARE(writer.lines, lines);
}

void TestCodeWriter::unsupported_data()
{
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("line");

    QTest::newRow("two outputs") << QStringList {"secret", "ct"} << "X448 key generation"
                                 << R"(secret, ct = unsupported("X448 key generation"))";
    QTest::newRow("one output") << QStringList {"mac"} << "CMAC with SM4-CBC"
                                << R"(mac = unsupported("CMAC with SM4-CBC"))";
    QTest::newRow("no output") << QStringList() << "PBKDF2 with \"MD4\" 100%1"
                               << R"(unsupported("PBKDF2 with \"MD4\" 100%1"))";
}

void TestCodeWriter::unsupported()
{
    QFETCH(QStringList, outputs);
    QFETCH(QString, what);
    QFETCH(QString, line);

    CodeWriter writer;
    writer.language = Python;
    writer.outputs = outputs;
    // What the element took up before it found no Python form stays out of the program.
    writer.imports << QStringLiteral("from cryptography.hazmat.decrepit.ciphers.algorithms import RC2");
    writeUnsupported(writer, what);
    QCOMPARE(writer.lines, QStringList {line});
    QCOMPARE(writer.helpers, QSet<QString> {QStringLiteral("unsupported")});
    QVERIFY(writer.imports.isEmpty());
}

// A stop after statements of the element's own keeps the imports they need.
void TestCodeWriter::unsupportedAfterStatements()
{
    CodeWriter writer;
    writer.language = Python;
    writer.outputs = {QStringLiteral("out")};
    writer.imports << QStringLiteral("import hashlib");
    writer.line(QStringLiteral("d = hashlib.sha256(b\"\").digest()"));
    writeUnsupported(writer, QStringLiteral("X"));
    QCOMPARE(writer.imports, QSet<QString> {QStringLiteral("import hashlib")});
}

void TestCodeWriter::bytesAssignment_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("line");

    QTest::newRow("C++") << int(Cpp) << 0 << R"(bytes v = digest("SHA2-256", %1);)";
    QTest::newRow("Python") << int(Python) << 0 << R"(v = digest("SHA2-256", %1))";
    QTest::newRow("no such output") << int(Cpp) << 3 << R"(bytes  = digest("SHA2-256", %1);)";
}

void TestCodeWriter::bytesAssignment()
{
    QFETCH(int, language);
    QFETCH(int, index);
    QFETCH(QString, line);

    CodeWriter writer;
    writer.language = CodeLanguage(language);
    writer.outputs = {QStringLiteral("v")};
    // A placeholder inside the expression is not substituted again.
    writeBytesAssignment(writer, QStringLiteral("digest(\"SHA2-256\", %1)"), index);
    QCOMPARE(writer.lines, QStringList {line});
}

void TestCodeWriter::legacyProvider_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("digests");
    QTest::addColumn<QStringList>("ciphers");
    QTest::addColumn<bool>("legacy");

    QTest::newRow("MD4") << int(Cpp) << QStringList {"MD4"} << QStringList() << true;
    QTest::newRow("SHA2-256") << int(Cpp) << QStringList {"SHA2-256"} << QStringList() << false;
    QTest::newRow("empty names") << int(Cpp) << QStringList {""} << QStringList {""} << false;
    QTest::newRow("Blowfish") << int(Cpp) << QStringList() << QStringList {"BF-CBC"} << true;
    QTest::newRow("AES with MD4") << int(Cpp) << QStringList {"SHA1", "MD4"} << QStringList {"AES-128-CBC"}
                                  << true;
    QTest::newRow("unknown name") << int(Cpp) << QStringList() << QStringList {"NO-SUCH"} << true;
    QTest::newRow("Python never") << int(Python) << QStringList {"MD4"} << QStringList {"BF-CBC"} << false;
}

void TestCodeWriter::legacyProvider()
{
    QFETCH(int, language);
    QFETCH(QStringList, digests);
    QFETCH(QStringList, ciphers);
    QFETCH(bool, legacy);

    CodeWriter writer;
    writer.language = CodeLanguage(language);
    writeLegacyProviderLoad(writer, digests, ciphers);
    QCOMPARE(writer.helpers.contains(QStringLiteral("legacy")), legacy);
    QCOMPARE(writer.lines, legacy ? QStringList {QStringLiteral("load_legacy_provider();")} : QStringList());
    QCOMPARE(ERR_peek_error(), 0ul);
}

void TestCodeWriter::unsupportedCpp_data()
{
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QStringList>("lines");

    // Declared before the call, so that statements of later elements still compile.
    QTest::newRow("two outputs") << QStringList {
        "ct", "tag"} << QStringList {"bytes ct, tag;", R"(unsupported("AES-128-CBC encryption");)"};
    QTest::newRow("no output") << QStringList() << QStringList {R"(unsupported("AES-128-CBC encryption");)"};
}

void TestCodeWriter::unsupportedCpp()
{
    QFETCH(QStringList, outputs);
    QFETCH(QStringList, lines);

    CodeWriter writer;
    writer.outputs = outputs;
    writeUnsupported(writer, QStringLiteral("AES-128-CBC encryption"));
    QCOMPARE(writer.lines, lines);
    QCOMPARE(writer.helpers, QSet<QString> {QStringLiteral("unsupported")});
}

void TestCodeWriter::failure_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("C++") << int(Cpp) << QStringList {"mac"}
                         << QStringList {"bytes mac;",
                                         R"(throw std::runtime_error("GMAC needs an \"IV\" %1");)"};
    QTest::newRow("Python") << int(Python) << QStringList {"mac"}
                            << QStringList {R"(raise ValueError("GMAC needs an \"IV\" %1"))"};
}

void TestCodeWriter::failure()
{
    QFETCH(int, language);
    QFETCH(QStringList, outputs);
    QFETCH(QStringList, lines);

    CodeWriter writer;
    writer.language = CodeLanguage(language);
    writer.outputs = outputs;
    writeFailure(writer, QStringLiteral("GMAC needs an \"IV\" %1"));
    QCOMPARE(writer.lines, lines);
    QVERIFY(writer.helpers.isEmpty());
}

void TestCodeWriter::fillTemplate_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("filled");

    QTest::newRow("in order") << "f(%1, %2)" << QStringList {"a", "b"} << "f(a, b)";
    QTest::newRow("repeated and reordered") << "%2%1%2" << QStringList {"a", "b"} << "bab";
    // A value holding a placeholder is inserted as it is: one pass, never scanned again.
    QTest::newRow("value holding a placeholder")
        << "pkcs12_export(%1, %2)" << QStringList {"\"%2\"", "\"x\""} << "pkcs12_export(\"%2\", \"x\")";
    QTest::newRow("placeholder without value kept") << "%1 %3 %" << QStringList {"a"} << "a %3 %";
    QTest::newRow("two digits") << "%10|%1"
                                << QStringList {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}
                                << "ten|1";
    QTest::newRow("one digit followed by a digit") << "%12" << QStringList {"a"} << "a2";
    QTest::newRow("percent zero") << "%0" << QStringList {"a"} << "%0";
}

void TestCodeWriter::fillTemplate()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, values);
    QFETCH(QString, filled);
    QCOMPARE(::fillTemplate(pattern, values), filled);
}

void TestCodeWriter::commentText_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << "Hash the password"
                           << "Hash the password";
    QTest::newRow("line feed") << "one\ntwo" << QStringLiteral("one\u21B5two");
    QTest::newRow("CR LF is one break") << "one\r\ntwo" << QStringLiteral("one\u21B5two");
    QTest::newRow("carriage return") << "one\rtwo" << QStringLiteral("one\u21B5two");
    QTest::newRow("line and paragraph separators")
        << QStringLiteral("a\u2028b\u2029c\u0085d") << QStringLiteral("a\u21B5b\u21B5c\u21B5d");
    QTest::newRow("trailing backslash") << "C:\\temp\\" << QStringLiteral("C:\u29F5temp\u29F5");
    QTest::newRow("trailing trigraph") << "what?\?/" << QStringLiteral("what??\u2215");
    QTest::newRow("trigraph inside stays") << "?\?/x"
                                           << "?\?/x";
    QTest::newRow("control characters")
        << QString::fromUtf8("a\0b\x1b\x7f", 5) << QStringLiteral("a\uFFFDb\uFFFD\uFFFD");
    QTest::newRow("tab") << "a\tb"
                         << "a b";
    QTest::newRow("bidirectional override")
        << QStringLiteral("a\u202Eb\u2066c") << QStringLiteral("a\uFFFDb\uFFFDc");
    QTest::newRow("placeholders and quotes stay") << "%1 \"q\" */ /*"
                                                  << "%1 \"q\" */ /*";
    QTest::newRow("outside the basic plane") << QStringLiteral("\U0001F510") << QStringLiteral("\U0001F510");
}

void TestCodeWriter::commentText()
{
    QFETCH(QString, note);
    QFETCH(QString, text);
    QCOMPARE(::commentText(note), text);
    CodeWriter writer;
    writer.comment(note);
    QCOMPARE(writer.lines, QStringList {QStringLiteral("// ") + text});
}

TEMBRIX_TEST(TestCodeWriter)
#include "tst_codewriter.moc"
