// The diagram's vocabulary: port sides and symbols, the notation chosen per element type,
// the text helpers, and the value records.
#include "diagram/Diagram.h"
#include "diagram/DiagramNotation.h"
#include "diagram/DiagramText.h"
#include "diagram/PortSymbols.h"
#include "support/TestRegistry.h"

#include <QJsonObject>
#include <QTest>

using Sides = QList<int>;
Q_DECLARE_METATYPE(PortSide)

namespace {

constexpr int L = int(PortSide::Left);
constexpr int T = int(PortSide::Top);
constexpr int B = int(PortSide::Bottom);

} // namespace

class TestNotation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void inputSides_data();
    void inputSides();
    void inputSymbols_data();
    void inputSymbols();
    void outputSymbols_data();
    void outputSymbols();
    void notation_data();
    void notation();
    void elision_data();
    void elision();
    void firstOptionSkipsWhatIsNoText();
    void drawableTextKeepsOnlyWhatXmlAllows();
    void digitStrings();
    void defaultRecords();
    void copiesAreIndependent();
};

void TestNotation::inputSides_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<PortSide>("side");
    QTest::newRow("Key") << "Key" << PortSide::Top;
    QTest::newRow("Peer public key") << "Peer public key" << PortSide::Top;
    QTest::newRow("Public key") << "Public key" << PortSide::Top;
    QTest::newRow("Encoded key") << "Encoded key" << PortSide::Top;
    QTest::newRow("Private key") << "Private key" << PortSide::Top;
    QTest::newRow("Input key starts with input") << "Input key" << PortSide::Left;
    for (const char *bottom :
         {"IV", "AAD", "Associated data", "Salt", "Info", "Tag", "Customization", "Secret"})
        QTest::newRow(bottom) << QString::fromLatin1(bottom) << PortSide::Bottom;
    for (const char *left :
         {"Plaintext", "Message", "Data", "Password", "Signature", "Condition", "A", "B", ""})
        QTest::newRow(qPrintable(QStringLiteral("left %1").arg(QLatin1String(left))))
            << QString::fromLatin1(left) << PortSide::Left;
    QTest::newRow("key anywhere, upper case") << "MONKEY" << PortSide::Top;
    QTest::newRow("prefix of bottom") << "Ivory" << PortSide::Bottom;
}

void TestNotation::inputSides()
{
    QFETCH(QString, caption);
    QFETCH(PortSide, side);
    QCOMPARE(inputSide(caption), side);
}

void TestNotation::inputSymbols_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("symbol");
    const QList<std::pair<const char *, QString>> rows {
        {"Key", "k"},
        {"Private key", "sk"},
        {"Public key", "pk"},
        {"Peer public key", "pk"},
        {"IV", "iv"},
        {"AAD", "ad"},
        {"Associated data", "ad"},
        {"Salt", "salt"},
        {"Info", "info"},
        {"Password", "pw"},
        {"Plaintext", "m"},
        {"Message", "m"},
        {"Data", "m"},
        {"Input key", "ikm"},
        {"Customization", "S"},
        {"Secret", "sec"},
        {"Tag", "t"},
        {"Signature", "\u03C3"},
        {"Ciphertext", "c"},
        {"Condition", "b"},
        {"A", ""},
        {"Then", ""},
        {"Certificate", ""},
        {"Key ", ""},
    };
    for (const auto &[caption, symbol] : rows)
        QTest::newRow(caption) << QString::fromUtf8(caption) << symbol;
}

void TestNotation::inputSymbols()
{
    QFETCH(QString, caption);
    QFETCH(QString, symbol);
    QCOMPARE(inputSymbol(caption), symbol);
}

void TestNotation::outputSymbols_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("ciphertext") << "Ciphertext"
                                << "AES Encrypt"
                                << "c";
    QTest::newRow("decrypted") << "Plaintext"
                               << "AES Decrypt"
                               << "m\u2032";
    QTest::newRow("digest") << "Digest"
                            << "SHA2-256"
                            << "h";
    QTest::newRow("mac") << "MAC"
                         << "HMAC"
                         << "\u03C4";
    QTest::newRow("a || b") << "A || B"
                            << "Concatenate"
                            << "y";
    QTest::newRow("a xor b") << "A xor B"
                             << "XOR"
                             << "y";
    QTest::newRow("valid") << "Valid (01/00)"
                           << "RSA Verify"
                           << "b";
    QTest::newRow("encoded key") << "Encoded key"
                                 << "Encode Key"
                                 << "key";
    QTest::newRow("text") << "Text"
                          << "Key Details"
                          << "info";
    QTest::newRow("decapsulated") << "Shared secret"
                                  << "ML-KEM Decapsulate"
                                  << "K\u2032";
    QTest::newRow("encapsulated") << "Shared secret"
                                  << "ML-KEM Encapsulate"
                                  << "K";
    QTest::newRow("agreed") << "Shared secret"
                            << "ECDH"
                            << "Z";
    QTest::newRow("shared secret, any case") << "SHARED SECRET"
                                             << "X25519/X448 Key Agreement"
                                             << "Z";
    QTest::newRow("unknown caption") << "Certificate"
                                     << "PKCS #12 Import"
                                     << "c";
    QTest::newRow("empty caption") << ""
                                   << "Anything"
                                   << "x";
    QTest::newRow("extra blank") << "Digest "
                                 << "SHA1"
                                 << "d";
    QTest::newRow("surrogate pair kept whole") << "\U0001D4AEpecial"
                                               << "X"
                                               << "\U0001D4AE";
}

void TestNotation::outputSymbols()
{
    QFETCH(QString, caption);
    QFETCH(QString, type);
    QFETCH(QString, symbol);
    QCOMPARE(outputSymbol(caption, type), symbol);
}

void TestNotation::notation_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<Sides>("sidesBefore");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("dashed");
    QTest::addColumn<bool>("rounded");
    QTest::addColumn<Sides>("sides");

    const QJsonObject none;
    QTest::newRow("display") << "HEX Result"
                             << "Display" << none << Sides {L} << int(DiagramNode::Display) << ""
                             << "" << false << false << Sides {L};
    QTest::newRow("text source") << "Text Source"
                                 << "Sources" << none << Sides {} << int(DiagramNode::Source) << ""
                                 << "" << false << false << Sides {};
    QTest::newRow("random bytes, any category") << "Random Bytes"
                                                << "" << none << Sides {} << int(DiagramNode::Source) << ""
                                                << "" << false << false << Sides {};
    QTest::newRow("hex source") << "HexSource"
                                << "Sources" << none << Sides {} << int(DiagramNode::Source) << ""
                                << "" << false << false << Sides {};
    QTest::newRow("private key") << "Private Key"
                                 << "Sources" << none << Sides {} << int(DiagramNode::Box) << "Key"
                                 << "entered" << false << true << Sides {};
    QTest::newRow("hash") << "SHA2-256"
                          << "Hash/SHA-2" << none << Sides {L} << int(DiagramNode::Box) << "H"
                          << "SHA2-256" << false << false << Sides {L};
    QTest::newRow("cipher encrypt") << "AES Encrypt"
                                    << "Symmetric Ciphers/AES"
                                    << QJsonObject {{"cipher", "AES-128-GCM"}, {"taglen", 16}}
                                    << Sides {L, T, B, B} << int(DiagramNode::Box) << "E"
                                    << "AES-128-GCM" << false << false << Sides {L, T, B, B};
    QTest::newRow("cipher decrypt") << "Legacy Cipher Decrypt"
                                    << "Symmetric Ciphers/Legacy Cipher" << QJsonObject {{"cipher", 5}}
                                    << Sides {L, T} << int(DiagramNode::Box) << "D"
                                    << "" << false << false << Sides {L, T};
    QTest::newRow("mac, digest first")
        << "HMAC"
        << "MAC" << QJsonObject {{"digest", "SHA2-256"}, {"cipher", "AES-128-CBC"}} << Sides {T, L}
        << int(DiagramNode::Box) << "HMAC"
        << "SHA2-256" << false << false << Sides {T, L};
    QTest::newRow("mac, empty digest skipped")
        << "CMAC"
        << "MAC" << QJsonObject {{"digest", ""}, {"cipher", "AES-128-CBC"}} << Sides {T, L}
        << int(DiagramNode::Box) << "CMAC"
        << "AES-128-CBC" << false << false << Sides {T, L};
    QTest::newRow("kdf variant") << "Argon2"
                                 << "KDF" << QJsonObject {{"variant", "ARGON2ID"}} << Sides {L, B}
                                 << int(DiagramNode::Box) << "Argon2"
                                 << "ARGON2ID" << false << false << Sides {L, B};
    QTest::newRow("hkdf expand only")
        << "HKDF"
        << "KDF" << QJsonObject {{"digest", "SHA2-256"}, {"mode", "EXPAND_ONLY"}} << Sides {L, B, B}
        << int(DiagramNode::Box) << "HKDF"
        << "SHA2-256, expand only" << false << false << Sides {L, B, B};
    QTest::newRow("hkdf extract and expand")
        << "HKDF"
        << "KDF" << QJsonObject {{"digest", "SHA2-256"}, {"mode", "EXTRACT_AND_EXPAND"}} << Sides {L, B, B}
        << int(DiagramNode::Box) << "HKDF"
        << "SHA2-256" << false << false << Sides {L, B, B};
    QTest::newRow("xor") << "XOR"
                         << "Encoding" << none << Sides {L, L} << int(DiagramNode::Operator) << "\u2295"
                         << "" << false << false << Sides {L, T};
    QTest::newRow("equals") << "Equals"
                            << "Logic" << none << Sides {L, L} << int(DiagramNode::Operator) << "="
                            << "" << false << false << Sides {L, B};
    QTest::newRow("greater or equal")
        << "Greater or Equal"
        << "Logic" << none << Sides {L, L} << int(DiagramNode::Operator) << "\u2265"
        << "" << false << false << Sides {L, B};
    QTest::newRow("not keeps one side")
        << "Not"
        << "Logic" << none << Sides {L} << int(DiagramNode::Operator) << "\u00AC"
        << "" << false << false << Sides {L};
    QTest::newRow("unknown logic") << "Majority"
                                   << "Logic" << none << Sides {L, L, L} << int(DiagramNode::Operator) << ""
                                   << "" << false << false << Sides {L, L, L};
    QTest::newRow("if else") << "If Else"
                             << "Logic" << none << Sides {L, L, L} << int(DiagramNode::Box) << "if"
                             << "b ? x : y" << false << false << Sides {T, L, L};
    QTest::newRow("concatenate") << "Concatenate"
                                 << "Encoding" << none << Sides {L, L} << int(DiagramNode::Operator)
                                 << "\u2016"
                                 << "" << false << false << Sides {L, B};
    QTest::newRow("tool") << "Hex Decode"
                          << "Encoding" << none << Sides {L} << int(DiagramNode::Box) << "Hex\u207B\u00B9"
                          << "" << true << false << Sides {L};
    QTest::newRow("key tool") << "Public Key"
                              << "Key Tools" << none << Sides {T} << int(DiagramNode::Box) << "pk(\u00B7)"
                              << "" << true << false << Sides {T};
    QTest::newRow("unlisted tool") << "Key Mangler"
                                   << "Key Tools" << none << Sides {} << int(DiagramNode::Box)
                                   << "Key Mangler"
                                   << "" << true << false << Sides {};
    QTest::newRow("slice") << "Slice"
                           << "Encoding" << QJsonObject {{"offset", 4}, {"length", 8}} << Sides {L}
                           << int(DiagramNode::Box) << "[4:12]"
                           << "" << true << false << Sides {L};
    QTest::newRow("slice to the end") << "Slice"
                                      << "Encoding" << QJsonObject {{"offset", 4}, {"length", -1}}
                                      << Sides {L} << int(DiagramNode::Box) << "[4:]"
                                      << "" << true << false << Sides {L};
    QTest::newRow("slice without numbers")
        << "Slice"
        << "Encoding" << QJsonObject {{"offset", "4"}} << Sides {L} << int(DiagramNode::Box) << "[0:0]"
        << "" << true << false << Sides {L};
    QTest::newRow("key pair") << "RSA Key Pair"
                              << "RSA" << QJsonObject {{"type", "RSA 2048"}} << Sides {}
                              << int(DiagramNode::Box) << "KeyGen"
                              << "RSA 2048" << false << true << Sides {};
    QTest::newRow("key pair without type")
        << "ML-DSA Key Pair"
        << "Post-Quantum/ML-DSA (Dilithium)" << none << Sides {} << int(DiagramNode::Box) << "KeyGen"
        << "ML-DSA" << false << true << Sides {};
    QTest::newRow("sign, digest, pss") << "RSA Sign"
                                       << "RSA" << QJsonObject {{"digest", "SHA2-256"}, {"padding", "PSS"}}
                                       << Sides {T, L} << int(DiagramNode::Box) << "Sign"
                                       << "RSA, SHA2-256, PSS" << false << false << Sides {T, L};
    QTest::newRow("encrypt never shows the digest")
        << "RSA Encrypt"
        << "RSA" << QJsonObject {{"digest", "SHA2-256"}, {"padding", "OAEP"}} << Sides {T, L}
        << int(DiagramNode::Box) << "Enc"
        << "RSA" << false << false << Sides {T, L};
    QTest::newRow("verify") << "SM2 Verify"
                            << "ECC/SM2" << QJsonObject {{"digest", "SM3"}} << Sides {T, L, L}
                            << int(DiagramNode::Box) << "Vrfy"
                            << "SM2, SM3" << false << false << Sides {T, L, L};
    QTest::newRow("ecdh") << "ECDH"
                          << "ECC/ECDSA & ECDH" << none << Sides {T, T} << int(DiagramNode::Box) << "DH"
                          << "ECDH" << false << false << Sides {T, T};
    QTest::newRow("key agreement") << "X25519/X448 Key Agreement"
                                   << "ECC/X25519 & X448" << none << Sides {T, T} << int(DiagramNode::Box)
                                   << "DH"
                                   << "X25519/X448 Key" << false << false << Sides {T, T};
    QTest::newRow("decapsulate") << "ML-KEM Decapsulate"
                                 << "Post-Quantum/ML-KEM (Kyber)" << none << Sides {T, L}
                                 << int(DiagramNode::Box) << "Decaps"
                                 << "ML-KEM" << false << false << Sides {T, L};
    QTest::newRow("unregistered type")
        << "Frobnicate Widgets"
        << "" << QJsonObject {{"digest", "MD5"}} << Sides {L} << int(DiagramNode::Box) << "Frobnicate Widgets"
        << "Frobnicate, MD5" << false << false << Sides {L};
    QTest::newRow("unregistered one word") << "Thing"
                                           << "" << none << Sides {} << int(DiagramNode::Box) << "Thing"
                                           << "" << false << false << Sides {};
    QTest::newRow("categories match exactly")
        << "SHA2-256"
        << "hash" << none << Sides {L} << int(DiagramNode::Box) << "SHA2-256"
        << "" << false << false << Sides {L};
}

void TestNotation::notation()
{
    QFETCH(QString, type);
    QFETCH(QString, category);
    QFETCH(QJsonObject, options);
    QFETCH(Sides, sidesBefore);
    DiagramNode node;
    node.inputSides = sidesBefore;
    applyNotation(node, type, category, options);
    QTEST(node.kind, "kind");
    QTEST(node.symbol, "symbol");
    QTEST(node.detail, "detail");
    QTEST(node.dashed, "dashed");
    QTEST(node.rounded, "rounded");
    QTEST(node.inputSides, "sides");
    QVERIFY(node.valueLabel.isEmpty());
}

void TestNotation::elision_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("elided");
    QTest::newRow("short") << "abc" << 5 << "abc";
    QTest::newRow("exact") << "abcde" << 5 << "abcde";
    QTest::newRow("long") << "abcdefgh" << 5 << "abcd\u2026";
    QTest::newRow("thirty characters")
        << QString(30, QLatin1Char('x')) << 18 << QString(17, QLatin1Char('x')) + QChar(0x2026);
    QTest::newRow("pair at the cut") << "abc\U0001F600def" << 5 << "abc\u2026";
    QTest::newRow("pair before the cut") << "a\U0001F600bcdef" << 5 << "a\U0001F600b\u2026";
}

void TestNotation::elision()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QString, elided);
    const QString result = elideText(text, length);
    QCOMPARE(result, elided);
    QVERIFY(result.size() <= length);
    QVERIFY(result.isEmpty() || !result.back().isHighSurrogate());
}

void TestNotation::firstOptionSkipsWhatIsNoText()
{
    const QJsonObject options {{"digest", ""}, {"variant", 7}, {"cipher", "AES-128-CBC"}, {"mode", "X"}};
    QCOMPARE(firstOption(options, {"digest", "variant", "cipher"}), QStringLiteral("AES-128-CBC"));
    QCOMPARE(firstOption(options, {"mode", "cipher"}), QStringLiteral("X"));
    QCOMPARE(firstOption(options, {"missing"}), QString());
    QCOMPARE(firstOption(QJsonObject(), {"digest"}), QString());
}

void TestNotation::drawableTextKeepsOnlyWhatXmlAllows()
{
    QString all;
    for (char16_t c = 0; c < 0x20; ++c)
        all += QChar(c);
    const QString drawn
        = drawableText(all + QStringLiteral("ok\u007F\u0085") + QChar(0xD800) + QStringLiteral("\U0001F600"));
    for (qsizetype i = 0; i < 0x20; ++i) {
        const char16_t c = drawn.at(i).unicode();
        QVERIFY2(c == u'\n' || c == u'\t' || c == 0xFFFD, qPrintable(QString::number(i)));
    }
    QCOMPARE(drawn.mid(0x20), QStringLiteral("ok\uFFFD\uFFFD\uFFFD\U0001F600"));
}

void TestNotation::digitStrings()
{
    QCOMPARE(subscriptNumber(1), QStringLiteral("\u2081"));
    QCOMPARE(subscriptNumber(10), QStringLiteral("\u2081\u2080"));
    QCOMPARE(superscriptNumber(128), QStringLiteral("\u00B9\u00B2\u2078"));
    QCOMPARE(superscriptNumber(0), QStringLiteral("\u2070"));
}

void TestNotation::defaultRecords()
{
    const Diagram d;
    QVERIFY(d.nodes.isEmpty() && d.edges.isEmpty() && d.wirePoints.isEmpty());
    QCOMPARE(d.size, QSizeF(-1, -1));
    QCOMPARE(d.dragEdge, -1);
    QCOMPARE(d.dragSegment, -1);
    QVERIFY(!d.dragVertical);
    const DiagramNode n;
    QCOMPARE(n.kind, int(DiagramNode::Box));
    QVERIFY(n.uuid.isNull());
    QVERIFY(n.symbol.isEmpty() && n.detail.isEmpty() && n.valueLabel.isEmpty() && n.note.isEmpty());
    QVERIFY(!n.dashed && !n.rounded);
    QVERIFY(n.inputSides.isEmpty() && n.inputSlots.isEmpty() && n.inputNames.isEmpty()
            && n.outputNames.isEmpty());
    QCOMPARE(n.layer, 0);
    QCOMPARE(n.order, 0.0);
    QVERIFY(n.rect.isNull());
}

void TestNotation::copiesAreIndependent()
{
    Diagram d;
    DiagramNode node;
    node.rect = QRectF(10, 10, 50, 40);
    d.nodes = {node};
    d.size = QSizeF(200, 200);
    Diagram copy = d;
    copy.moveNode(0, QPointF(20, 5));
    QCOMPARE(copy.nodes.at(0).rect.topLeft(), QPointF(30, 15));
    QCOMPARE(d.nodes.at(0).rect.topLeft(), QPointF(10, 10));
    QVERIFY(d.offsets.isEmpty());
}

TEMBRIX_TEST(TestNotation)
#include "tst_notation.moc"
