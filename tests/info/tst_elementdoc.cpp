// The documentation of elements: sources, logic, encodings and key tools, ciphers, hashes,
// MACs, KDFs and the public-key families, row by row.
#include "elements/model/OpenSslHelpers.h"
#include "info/CipherDoc.h"
#include "info/ElementDoc.h"
#include "support/TestRegistry.h"
#include "theme/Constants.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Turns a row's JSON text into the object handed to elementDoc as its options. Text that does not
// parse, or whose top level is not an object, gives an empty object without any error, so a typo
// in a literal makes its row behave like one without options.
QJsonObject options(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The columns of a row of expected documentation: one fragment per paragraph, in order, and
// the exact standards.
void addDocColumns()
{
    // The order of these calls is the order in which a row streams its values, and QTest checks
    // each value's type against its column while the table is being built. The names must also
    // equal the variable names that checkDocRow fetches, so a renamed column has to be renamed
    // there as well. Plain string literals in a row are stored as QString.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QString>("summary"); // exact; "" leaves it unchecked
    QTest::addColumn<int>("rating");
    QTest::addColumn<QString>("note"); // exact; "" leaves it unchecked unless the rating is None
    // One entry per expected paragraph, and the number of entries counts too: a paragraph added to
    // the documentation fails a row until the row gets a fragment for it.
    QTest::addColumn<QStringList>("details");
    QTest::addColumn<QStringList>("standards");
}

// These four numbers mirror the numeric values of SecurityRating, because checkDocRow casts the
// rating to int before comparing. A higher number is a worse rating. Reordering or inserting a
// level in the enum means changing them together.
constexpr int None = 0;
constexpr int Recommended = 1;
constexpr int UseWithCare = 2;
constexpr int Insecure = 3;

// Notes are compared in full, so a reworded note in the documentation has to be reworded here.
// This one is expected where the mode does not worsen AES's own rating, as with GCM, SIV, CCM, OCB
// and key wrap.
const QString aesNote = QStringLiteral("AES is secure; the mode decides how it may be used.");
// Expected where CBC sets the level: 2 from the mode outranks 1 from AES. Where the cipher itself
// is already at 3, as Blowfish is, the cipher's note stays instead.
const QString cbcNote
    = QStringLiteral("No integrity protection: combine with a MAC or use an AEAD mode such as GCM.");
// ECB is rated 3, the worst level, so this note also displaces the note of a cipher that is at 3
// already, as in the DES-EDE3-ECB and CAST5-ECB rows.
const QString ecbNote
    = QStringLiteral("ECB leaks patterns in the data. Only for single-block operations or teaching.");
// Also what a row gets when no usable cipher name is in its options, even under the AES category.
const QString legacyNote
    = QStringLiteral("Legacy cipher with a 64-bit block or weak design; only for old data.");
// NIST SP 800-131A Rev. 2 §2: three-key TDEA encryption is disallowed after 2023.
const QString tripleDesNote
    = QStringLiteral("NIST disallows Triple DES for encryption since 1 January 2024 and allows it only to "
                     "decrypt old data: 64-bit block (Sweet32) and slow. Use AES.");
const QString rsaNote
    = QStringLiteral("Secure with \u2265 2048-bit keys and proper padding; not quantum-safe.");
const QString md5Note
    = QStringLiteral("Collisions take seconds on a laptop; forged certificates have been created "
                     "(Flame malware). Only for non-security checksums.");
// This fragment and the next one tell the two kinds of hash apart. A row names the one it expects
// as its first paragraph, so a function with variable output that is described as fixed-length, or
// the reverse, fails.
const QString hashIntro = QStringLiteral("A hash function maps input of any length");
const QString xofIntro = QStringLiteral("An extendable-output function (XOF) maps input of any length");
const QString macIntro = QStringLiteral("A MAC (message authentication code)");
const QString sha2Para = QStringLiteral("Merkle\u2013Damg\u00e5rd");
const QString truncated = QStringLiteral("Truncated variant");
// Expected from 1 000 up to 599 999 iterations with SHA-256; at 600 000 the rating changes to
// Recommended. SHA-1 has its own figure and its own text.
const QString pbkdf2Low
    = QStringLiteral("OWASP recommends at least 600 000 iterations with SHA-256 for passwords; "
                     "memory-hard Argon2id is preferred.");
// NIST SP 800-132 §5.2: at least 1 000 iterations, whatever the use.
const QString pbkdf2None
    = QStringLiteral("PBKDF2 with 0 iterations falls below the 1 000 iterations NIST SP 800-132 sets as the "
                     "least; OWASP asks for hundreds of thousands for passwords.");

using L = QStringList;

} // namespace

// Checks the documentation built from an element's name, category and options. QtTest pairs slots
// by name: a slot ending in _data fills the table, then its partner runs once per row and leaves
// the comparison to checkDocRow. Renaming one of a pair without the other leaves the partner
// without its rows. The slots that have no table call elementDoc, raiseRating or cipherModeDoc
// directly, for behaviour that a row cannot express.
class TestElementDoc : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void raiseRatingKeepsTheWorst();
    void sourcesLogicAndTools_data();
    void sourcesLogicAndTools();
    void comparisonModeFollowsTheCatalogueCaption();
    void ciphers_data();
    void ciphers();
    void cipherModeAlone();
    void hashes_data();
    void hashes();
    void macsAndKdfs_data();
    void macsAndKdfs();
    void publicKeys_data();
    void publicKeys();

private:
    // The current row's element documented, compared with the row.
    void checkDocRow();
};

// The QTest macros return only from the function they stand in, so a failure here ends this helper
// and not the calling slot. The callers do nothing after the call, which keeps that harmless; code
// added after it would still run on a failed row.
void TestElementDoc::checkDocRow()
{
    // QFETCH declares a local of the given name and fills it from the column of the same name and
    // type. The local called options hides the free function options for the rest of this method.
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(QJsonObject, options);
    QFETCH(QString, summary);
    QFETCH(int, rating);
    QFETCH(QString, note);
    QFETCH(QStringList, details);
    QFETCH(QStringList, standards);
    // These three values are the whole input of a row; everything checked below comes from this
    // one result.
    const ElementDoc doc = elementDoc(name, category, options);
    // An empty summary in a row means "not compared", so it cannot be used to demand an empty
    // summary. Rows that repeat a wording checked elsewhere leave it out.
    if (!summary.isEmpty())
        QCOMPARE(doc.summary, summary);
    // QCOMPARE needs both sides to have the same type, hence the cast to match the int column.
    QCOMPARE(static_cast<int>(doc.rating), rating);
    // With rating None the note column is ignored and the documentation must carry no note at all.
    // With another rating an empty column leaves the note open: the SHA1 row, for example, asks
    // for Insecure but not for a particular text.
    if (rating == None)
        QVERIFY(doc.ratingNote.isEmpty());
    else if (!note.isEmpty())
        QCOMPARE(doc.ratingNote, note);
    // The sizes must match before the loop runs. With fewer paragraphs than fragments, at(i) below
    // would go out of range; with more, the surplus would pass unnoticed. On failure the message
    // prints the paragraphs found, each on a line starting with two bars.
    QVERIFY2(doc.details.size() == details.size(), qPrintable(doc.details.join(QStringLiteral("\n|| "))));
    // Fragments are matched by position and with case, anywhere in the paragraph. For "AES-256-CBC
    // no padding", paragraph 0 must contain "AES (Rijndael)", 1 the CBC description, 2 "padding
    // oracle" and 3 "Padding is off"; the same texts in another order fail.
    for (int i = 0; i < details.size(); ++i)
        QVERIFY2(doc.details.at(i).contains(details.at(i)),
                 qPrintable(QStringLiteral("paragraph %1: %2").arg(QString::number(i), doc.details.at(i))));
    // The full list is compared, order and repetitions included, so a standard added twice by two
    // steps fails the row.
    QCOMPARE(doc.standards, standards);
}

// QtTest calls this once, ahead of the tables and the other test slots, so the providers are
// loaded before the first documentation is built.
void TestElementDoc::initTestCase()
{
    loadProviders();
}

// Fixes the rule the other tables depend on: a lower level changes neither rating nor note, while
// an equal or higher one replaces both. Documentation is built in steps that each call
// raiseRating, so the order of the steps decides which note wins a tie.
void TestElementDoc::raiseRatingKeepsTheWorst()
{
    // A fresh document starts below UseWithCare, so the first call takes effect; the same object
    // then carries the state through the whole sequence.
    ElementDoc doc;
    raiseRating(doc, SecurityRating::UseWithCare, QStringLiteral("care"));
    raiseRating(doc, SecurityRating::Recommended, QStringLiteral("fine"));
    // Level 1 after level 2 is ignored. The note must be ignored along with it, or the text "fine"
    // would stand beside a warning level.
    QCOMPARE(doc.rating, SecurityRating::UseWithCare);
    QCOMPARE(doc.ratingNote, QStringLiteral("care"));
    // The same level again: the later note stands.
    raiseRating(doc, SecurityRating::UseWithCare, QStringLiteral("later"));
    // A tie, 2 against 2. It is this rule that lets an ECB note replace the note of a cipher that
    // is already Insecure.
    QCOMPARE(doc.ratingNote, QStringLiteral("later"));
    // From 2 to 3: a higher level brings its own note and drops "later".
    raiseRating(doc, SecurityRating::Insecure, QStringLiteral("bad"));
    QCOMPARE(doc.rating, SecurityRating::Insecure);
    QCOMPARE(doc.ratingNote, QStringLiteral("bad"));
}

// The rows here expect None throughout, so each also demands an empty rating note. Most of them
// probe how a name, category or mode is recognised and what is left when it is not: the element's
// name as summary.
void TestElementDoc::sourcesLogicAndTools_data()
{
    addDocColumns();
    // Marks the paragraph for comparison as numbers. It is also the fallback, seen when the mode
    // is absent or not recognised.
    const QString numeric = QStringLiteral("unsigned big-endian numbers");
    const QString bytewise = QStringLiteral("byte by byte like dictionary words");
    QTest::newRow("text source") << "Text Source"
                                 << "Sources" << QJsonObject() << "Provides the typed text as UTF-8 bytes."
                                 << None << "" << L {"messages, passwords"} << L {};
    // Recognised under the spelling without a space. The same words with a space, in the next row,
    // get only the name as summary and no paragraph.
    QTest::newRow("hex source") << "HexSource"
                                << "Sources" << QJsonObject()
                                << "Provides bytes written in hexadecimal, e.g. a test vector key or IV."
                                << None << ""
                                << L {"any other character, or an odd number of digits, is an error"} << L {};
    // The caption is not the type name.
    QTest::newRow("hex source caption")
        << "Hex Source"
        << "Sources" << QJsonObject() << "Hex Source" << None << "" << L {} << L {};
    // Three paragraphs but a single standards entry: the references are one string joined by
    // middle dots. Splitting it into three entries would fail the exact list comparison.
    QTest::newRow("private key") << "Private Key"
                                 << "Sources" << QJsonObject() << "" << None << ""
                                 << L {"DER written as hex or Base64", "computed from the private key",
                                       "stored as entered"}
                                 << L {"RFC 5958 \u00b7 RFC 7468 \u00b7 SEC 1"};
    // An absent length reads as 0 and is shown as such; the summary is neither left out nor given
    // a default length.
    QTest::newRow("random bytes without length")
        << "Random Bytes"
        << "Sources" << QJsonObject() << "Draws 0 cryptographically secure random bytes from OpenSSL's DRBG."
        << None << "" << L {"Regenerate"} << L {"NIST SP 800-90A"};
    // The same text with the number from the options, which shows that the 0 above comes from the
    // missing value.
    QTest::newRow("random bytes 32") << "Random Bytes"
                                     << "Sources" << options(R"j({"length": 32})j")
                                     << "Draws 32 cryptographically secure random bytes from OpenSSL's DRBG."
                                     << None << "" << L {"Regenerate"} << L {"NIST SP 800-90A"};
    QTest::newRow("hex result") << "HEX Result"
                                << "Display" << QJsonObject()
                                << "Shows the connected bytes in hexadecimal, 16 bytes per line." << None
                                << "" << L {} << L {};
    QTest::newRow("text result") << "Text Result"
                                 << "Display" << QJsonObject() << "Shows the connected bytes as UTF-8 text."
                                 << None << "" << L {} << L {};
    // The mode changes the result, so the paragraph has to follow it. Take A = 01 00 and B = 02:
    // byte by byte, 01 comes before 02 and A is less, giving 01; as big-endian numbers, 256 is not
    // less than 2, giving 00.
    QTest::newRow("less than bytes") << "Less Than"
                                     << "Logic" << options(R"j({"mode": "Bytes (lexicographic)"})j")
                                     << "Outputs 01 if A < B, 00 otherwise." << None << "" << L {bytewise}
                                     << L {};
    // The caption is matched with case. A lower-case b is enough to miss it, and the numeric
    // paragraph appears instead.
    QTest::newRow("less than lower-case bytes")
        << "Less Than"
        << "Logic" << options(R"j({"mode": "bytes (lexicographic)"})j") << "" << None << "" << L {numeric}
        << L {};
    // Without a mode the numeric paragraph appears, just as for a caption that is not recognised.
    QTest::newRow("less than without mode")
        << "Less Than"
        << "Logic" << QJsonObject() << "" << None << "" << L {numeric} << L {};
    // The operator in the summary follows the element's name, while the paragraph follows the
    // mode.
    QTest::newRow("greater or equal numeric")
        << "Greater or Equal"
        << "Logic" << options(R"j({"mode": "Unsigned number (big-endian)"})j")
        << "Outputs 01 if A \u2265 B, 00 otherwise." << None << "" << L {numeric} << L {};
    // Equality gives the same answer in either reading only for equal bytes, so the mode is
    // ignored here: the paragraph is the one about constant time even though the bytes caption is
    // set.
    QTest::newRow("equals whatever the mode")
        << "Equals"
        << "Logic" << options(R"j({"mode": "Bytes (lexicographic)"})j")
        << "Outputs 01 if A and B are exactly the same bytes, 00 otherwise." << None << ""
        << L {"constant time"} << L {};
    // Not and If Else share the Logic category with the comparisons but must not get a comparison
    // paragraph.
    QTest::newRow("not") << "Not"
                         << "Logic" << QJsonObject() << "" << None << "" << L {} << L {};
    QTest::newRow("if else") << "If Else"
                             << "Logic" << QJsonObject() << "" << None << "" << L {} << L {};
    // An unrecognised Logic name still gets the numeric paragraph. A new Logic element that does
    // not compare therefore needs an exception of its own, as Not and If Else have.
    QTest::newRow("unknown logic") << "Maybe"
                                   << "Logic" << QJsonObject() << "Maybe" << None << "" << L {numeric}
                                   << L {};
    QTest::newRow("base64 encode") << "Base64 Encode"
                                   << "Encoding" << QJsonObject() << "" << None << "" << L {}
                                   << L {"RFC 4648"};
    // Same category as Base64 Encode but no standard: the reference depends on the element, not on
    // its category.
    QTest::newRow("xor without standard") << "XOR"
                                          << "Encoding" << QJsonObject() << "" << None << "" << L {} << L {};
    // One entry again, with four references joined by middle dots.
    QTest::newRow("encode key") << "Encode Key"
                                << "Key Tools" << QJsonObject() << "" << None << "" << L {}
                                << L {"RFC 8017 \u00b7 RFC 5915 \u00b7 RFC 7468 \u00b7 RFC 7517"};
    // Pins the iteration count that the text states, so changing the figure in the documentation
    // shows up here.
    QTest::newRow("pkcs12 export") << "PKCS #12 Export"
                                   << "Key Tools" << QJsonObject() << "" << None << ""
                                   << L {"2048 iterations"} << L {"RFC 7292"};
    // Within a known category an unknown name gets the bare entry: its own name as summary, no
    // paragraph and no standard.
    QTest::newRow("unknown key tool")
        << "Key Frobnicator"
        << "Key Tools" << QJsonObject() << "Key Frobnicator" << None << "" << L {} << L {};
    // Neither a source nor a family any rule names: the public-key step adds nothing.
    QTest::newRow("unknown everything")
        << "Mystery"
        << "Elsewhere" << QJsonObject() << "Mystery" << None << "" << L {} << L {};
}

void TestElementDoc::sourcesLogicAndTools()
{
    checkDocRow();
}

// The table above spells the captions out, whereas this test uses the shared constants. If a
// caption were reworded and the documentation did not follow, the bytes mode would fall back to
// the numeric paragraph and be described wrongly; the first check catches that.
void TestElementDoc::comparisonModeFollowsTheCatalogueCaption()
{
    // The documentation reads the same caption that the comparison elements offer.
    const ElementDoc bytes = elementDoc(QStringLiteral("Less Than"), QStringLiteral("Logic"),
                                        QJsonObject {{QStringLiteral("mode"), compareBytesCaption}});
    // value(0) gives an empty string when there are no paragraphs, so an absent one fails the
    // check instead of reading past the end of the list.
    QVERIFY(bytes.details.value(0).contains(QStringLiteral("byte by byte")));
    const ElementDoc numbers = elementDoc(QStringLiteral("Less Than"), QStringLiteral("Logic"),
                                          QJsonObject {{QStringLiteral("mode"), compareNumberCaption}});
    QVERIFY(numbers.details.value(0).contains(QStringLiteral("unsigned big-endian numbers")));
}

// Two steps show in each row: the cipher supplies the first paragraph and its standards, then the
// mode adds its own after them. The rating is the worse of the two, so AES at 1 with CBC at 2 ends
// at 2. The element's name only supplies the verb and, when no cipher is given, the name used in
// the summary.
void TestElementDoc::ciphers_data()
{
    addDocColumns();
    const QString aes = QStringLiteral("AES (Rijndael)");
    const QString gcm = QStringLiteral("GCM (Galois/Counter Mode)");
    const QString reuse = QStringLiteral("Never reuse an IV");
    const QString chaining = QStringLiteral("CBC XORs every plaintext block");
    const QString oracle = QStringLiteral("padding oracle");
    const QString paddingOff = QStringLiteral("Padding is off");
    const QString aesCat = QStringLiteral("Symmetric Ciphers/AES");
    const QString desCat = QStringLiteral("Symmetric Ciphers/DES & 3DES");
    const QString legacyCat = QStringLiteral("Symmetric Ciphers/Legacy");
    const QString chachaCat = QStringLiteral("Symmetric Ciphers/ChaCha20");

    // Padding is on here but leaves no trace: GCM turns a block cipher into a stream, so no
    // padding paragraph is expected.
    QTest::newRow("AES-128-GCM") << "AES Encrypt" << aesCat
                                 << options(R"j({"cipher": "AES-128-GCM", "padding": true})j")
                                 << "Encrypts the plaintext with AES-128-GCM under a secret key."
                                 << Recommended << aesNote << L {aes, gcm, reuse}
                                 << L {"FIPS 197", "NIST SP 800-38D"};
    // Padded CBC brings two paragraphs, the chaining and the padding oracle, and replaces AES's
    // note because 2 outranks 1.
    QTest::newRow("AES-256-CBC padding")
        << "AES Encrypt" << aesCat << options(R"j({"cipher": "AES-256-CBC", "padding": true})j") << ""
        << UseWithCare << cbcNote << L {aes, chaining, oracle} << L {"FIPS 197", "NIST SP 800-38A"};
    // Turning padding off adds a fourth paragraph and leaves the oracle paragraph in place. Being
    // a Decrypt element, it also pins the other summary.
    QTest::newRow("AES-256-CBC no padding")
        << "AES Decrypt" << aesCat << options(R"j({"cipher": "AES-256-CBC", "padding": false})j")
        << "Decrypts the ciphertext with AES-256-CBC; fails if the key, IV, tag or padding is wrong."
        << UseWithCare << cbcNote << L {aes, chaining, oracle, paddingOff}
        << L {"FIPS 197", "NIST SP 800-38A"};
    // An absent padding option counts as on: the same three paragraphs as with true, without the
    // "Padding is off" one.
    QTest::newRow("AES-256-CBC padding absent")
        << "AES Encrypt" << aesCat << options(R"j({"cipher": "AES-256-CBC"})j") << "" << UseWithCare
        << cbcNote << L {aes, chaining, oracle} << L {"FIPS 197", "NIST SP 800-38A"};
    // ECB raises AES from 1 to 3 and gets one paragraph. Neither the chaining nor the oracle
    // paragraph of CBC belongs here.
    QTest::newRow("AES-128-ECB") << "AES Encrypt" << aesCat << options(R"j({"cipher": "AES-128-ECB"})j") << ""
                                 << Insecure << ecbNote << L {aes, "ECB penguin"}
                                 << L {"FIPS 197", "NIST SP 800-38A"};
    // Ciphertext stealing keeps CBC's lack of integrity: rated like CBC.
    QTest::newRow("AES-128-CBC-CTS") << "AES Encrypt" << aesCat
                                     << options(R"j({"cipher": "AES-128-CBC-CTS", "padding": false})j") << ""
                                     << UseWithCare << cbcNote << L {aes, "ciphertext stealing", paddingOff}
                                     << L {"FIPS 197", "NIST SP 800-38A addendum"};
    // The name contains both GCM and SIV, each a mode with its own text. The combined mode has to
    // be told apart before either, or the row would show SP 800-38D or RFC 5297 in place of RFC
    // 8452.
    QTest::newRow("AES-256-GCM-SIV") << "AES Encrypt" << aesCat
                                     << options(R"j({"cipher": "AES-256-GCM-SIV"})j") << "" << Recommended
                                     << aesNote << L {aes, "GCM-SIV: nonce misuse-resistant"}
                                     << L {"FIPS 197", "RFC 8452"};
    // Only the key size differs from the AES-128-GCM row, and the documentation stays the same
    // apart from the name in the summary.
    QTest::newRow("AES-256-GCM") << "AES Encrypt" << aesCat << options(R"j({"cipher": "AES-256-GCM"})j") << ""
                                 << Recommended << aesNote << L {aes, gcm, reuse}
                                 << L {"FIPS 197", "NIST SP 800-38D"};
    // Plain SIV, the counterpart of the GCM-SIV row: its own paragraph and RFC 5297.
    QTest::newRow("AES-128-SIV") << "AES Encrypt" << aesCat << options(R"j({"cipher": "AES-128-SIV"})j") << ""
                                 << Recommended << aesNote << L {aes, "SIV (synthetic IV)"}
                                 << L {"FIPS 197", "RFC 5297"};
    // A mode may add more than one standard; they follow the cipher's in a fixed order.
    QTest::newRow("AES-128-CCM") << "AES Encrypt" << aesCat << options(R"j({"cipher": "AES-128-CCM"})j") << ""
                                 << Recommended << aesNote << L {aes, "CBC-MAC"}
                                 << L {"FIPS 197", "NIST SP 800-38C", "RFC 3610"};
    QTest::newRow("AES-128-OCB") << "AES Encrypt" << aesCat << options(R"j({"cipher": "AES-128-OCB"})j") << ""
                                 << Recommended << aesNote << L {aes, "OCB is a fast"}
                                 << L {"FIPS 197", "RFC 7253"};
    // CTR adds two paragraphs and a note of its own instead of sharing the CBC one. Its level is
    // still 2, since an unauthenticated stream can be changed bit by bit.
    QTest::newRow("AES-128-CTR")
        << "AES Encrypt" << aesCat << options(R"j({"cipher": "AES-128-CTR"})j") << "" << UseWithCare
        << "No integrity protection: combine with a MAC or use GCM / ChaCha20-Poly1305."
        << L {aes, "CTR turns", "add a MAC"} << L {"FIPS 197", "NIST SP 800-38A"};
    // Same level as CTR but a different note, because XTS is meant for storage and not for
    // messages.
    QTest::newRow("AES-256-XTS")
        << "AES Encrypt" << aesCat << options(R"j({"cipher": "AES-256-XTS"})j") << "" << UseWithCare
        << "No integrity protection, and approved for data on storage devices only; use "
           "GCM or ChaCha20-Poly1305 for messages."
        << L {aes, "disk encryption"} << L {"FIPS 197", "NIST SP 800-38E", "IEEE 1619"};
    // The trailing 8 is the segment size of the CFB variant and must not stop the name from being
    // recognised as CFB.
    QTest::newRow("AES-128-CFB8")
        << "AES Encrypt" << aesCat << options(R"j({"cipher": "AES-128-CFB8"})j") << "" << UseWithCare
        << "Legacy mode without integrity protection; prefer GCM or ChaCha20-Poly1305."
        << L {aes, "CFB is a legacy stream-like mode"} << L {"FIPS 197", "NIST SP 800-38A"};
    // Two standards from the cipher come first and the mode's comes last. The mode paragraph has
    // the wording of the CFB one with the mode's name changed.
    QTest::newRow("CAMELLIA-128-OFB")
        << "Camellia Encrypt"
        << "Symmetric Ciphers/Camellia" << options(R"j({"cipher": "CAMELLIA-128-OFB"})j") << "" << UseWithCare
        << "" << L {"Camellia is", "OFB is a legacy stream-like mode"}
        << L {"RFC 3713", "ISO/IEC 18033-3", "NIST SP 800-38A"};
    // Key wrap leaves AES at Recommended with AES's own note. The padded form brings the plain
    // wrap's reference as well as RFC 5649.
    QTest::newRow("AES-256-WRAP-PAD")
        << "AES Encrypt" << aesCat << options(R"j({"cipher": "AES-256-WRAP-PAD"})j") << "" << Recommended
        << aesNote << L {aes, "AES Key Wrap"} << L {"FIPS 197", "RFC 3394", "RFC 5649", "NIST SP 800-38F"};
    // Triple DES is at 3 already, so CBC's level 2 is ignored and the cipher's note survives,
    // although the CBC paragraphs are still added. The name also begins with DES and must not be
    // taken for single DES.
    QTest::newRow("DES-EDE3-CBC") << "DES & 3DES Encrypt" << desCat
                                  << options(R"j({"cipher": "DES-EDE3-CBC"})j") << "" << Insecure
                                  << tripleDesNote << L {"Triple DES", chaining, oracle}
                                  << L {"NIST SP 800-67 Rev. 2 (withdrawn 2024)", "NIST SP 800-38A"};
    // Cipher and mode are both at 3. The mode step runs second and a tie goes to the later note,
    // so the ECB note is expected here instead of the Triple DES one.
    QTest::newRow("DES-EDE3-ECB") << "DES & 3DES Encrypt" << desCat
                                  << options(R"j({"cipher": "DES-EDE3-ECB"})j") << "" << Insecure << ecbNote
                                  << L {"Triple DES", "ECB penguin"}
                                  << L {"NIST SP 800-67 Rev. 2 (withdrawn 2024)", "NIST SP 800-38A"};
    // A wrap mode, but not the AES one: it has its own paragraph and RFC 3217. Key wrap does not
    // soften the cipher's Insecure level.
    QTest::newRow("DES3-WRAP") << "DES & 3DES Encrypt" << desCat << options(R"j({"cipher": "DES3-WRAP"})j")
                               << "" << Insecure << tripleDesNote
                               << L {"Triple DES", "CMS Triple-DES key wrap"}
                               << L {"NIST SP 800-67 Rev. 2 (withdrawn 2024)", "RFC 3217"};
    // The CBC paragraphs are the same as for AES; the rating and note come from the short key, as
    // 3 outranks CBC's 2.
    QTest::newRow("DES-CBC") << "DES & 3DES Encrypt" << desCat << options(R"j({"cipher": "DES-CBC"})j") << ""
                             << Insecure << "The 56-bit key can be brute forced."
                             << L {"56-bit key", chaining, oracle}
                             << L {"FIPS 46-3 (withdrawn)", "NIST SP 800-38A"};
    // DESX whitens DES with two more keys: not a 56-bit cipher.
    QTest::newRow("DESX-CBC") << "DES & 3DES Encrypt" << desCat << options(R"j({"cipher": "DESX-CBC"})j")
                              << "" << Insecure << "64-bit block (Sweet32) and an obsolete design; use AES."
                              << L {"DESX (1984)", chaining, oracle} << L {"NIST SP 800-38A"};
    // SEED sits in the Legacy category but is not rated Insecure: the cipher decides, not the
    // category. At level 2 the CBC note is the one that stands.
    QTest::newRow("SEED-CBC") << "Legacy Cipher Encrypt" << legacyCat
                              << options(R"j({"cipher": "SEED-CBC"})j") << "" << UseWithCare << cbcNote
                              << L {"SEED is a South Korean", chaining, oracle} << L {"NIST SP 800-38A"};
    // Same category and mode as SEED, yet Insecure with the legacy note, since CBC's 2 cannot
    // displace the cipher's 3.
    QTest::newRow("BF-CBC") << "Legacy Cipher Encrypt" << legacyCat << options(R"j({"cipher": "BF-CBC"})j")
                            << "Encrypts the plaintext with BF-CBC under a secret key." << Insecure
                            << legacyNote << L {"Blowfish", chaining, oracle} << L {"NIST SP 800-38A"};
    // The number in the middle of the name is a key size; the family must still be recognised as
    // RC2 and the mode as CBC.
    QTest::newRow("RC2-40-CBC") << "Legacy Cipher Encrypt" << legacyCat
                                << options(R"j({"cipher": "RC2-40-CBC"})j") << "" << Insecure << legacyNote
                                << L {"RC2 is a 1987", chaining, oracle} << L {"NIST SP 800-38A"};
    // The tie between two levels of 3 once more: the ECB note replaces the legacy note, while the
    // CAST-128 paragraph stays first.
    QTest::newRow("CAST5-ECB") << "Legacy Cipher Encrypt" << legacyCat
                               << options(R"j({"cipher": "CAST5-ECB"})j") << "" << Insecure << ecbNote
                               << L {"CAST-128", "ECB penguin"} << L {"NIST SP 800-38A"};
    // A stream cipher has no mode, so there is one paragraph and the only standard is the
    // cipher's.
    QTest::newRow("RC4") << "Legacy Cipher Encrypt" << legacyCat << options(R"j({"cipher": "RC4"})j") << ""
                         << Insecure << "Biased keystream; prohibited in TLS since 2015."
                         << L {"RC4 is a 1987 stream cipher"} << L {"RFC 7465 (prohibits RC4 in TLS)"};
    // The first paragraph is shared with ChaCha20-Poly1305; the second, the rating and the note
    // differ. The shorter name is a prefix of the longer one, so a prefix match alone cannot
    // separate them.
    QTest::newRow("ChaCha20") << "ChaCha20 Encrypt" << chachaCat << options(R"j({"cipher": "ChaCha20"})j")
                              << "" << UseWithCare << "No integrity protection; prefer ChaCha20-Poly1305."
                              << L {"ChaCha20 is a stream cipher", "Plain ChaCha20"} << L {"RFC 8439"};
    // The authentication tag is what lifts this from 2 to 1 compared with plain ChaCha20.
    QTest::newRow("ChaCha20-Poly1305")
        << "ChaCha20 Encrypt" << chachaCat << options(R"j({"cipher": "ChaCha20-Poly1305"})j") << ""
        << Recommended << "Modern AEAD with no known attacks."
        << L {"ChaCha20 is a stream cipher", "12-byte nonce"} << L {"RFC 8439"};
    // Matched in upper case; quoted as written.
    QTest::newRow("lower-case aes-128-gcm")
        << "AES Encrypt" << aesCat << options(R"j({"cipher": "aes-128-gcm"})j")
        << "Encrypts the plaintext with aes-128-gcm under a secret key." << Recommended << aesNote
        << L {aes, gcm, reuse} << L {"FIPS 197", "NIST SP 800-38D"};
    // Without a cipher the summary takes the element's name less its verb: "AES Encrypt" gives
    // AES. The rest falls to the legacy entry, as the AES category is not consulted for the
    // rating.
    QTest::newRow("cipher missing") << "AES Encrypt" << aesCat << QJsonObject()
                                    << "Encrypts the plaintext with AES under a secret key." << Insecure
                                    << legacyNote << L {"Legacy cipher kept for compatibility"} << L {};
    // A number where a string is expected reads as an empty string and so counts as no cipher. The
    // summary then says "Legacy Cipher", from the element's name.
    QTest::newRow("cipher of another type")
        << "Legacy Cipher Decrypt" << legacyCat << options(R"j({"cipher": 7})j")
        << "Decrypts the ciphertext with Legacy Cipher; fails if the key, IV, tag "
           "or padding is wrong."
        << Insecure << legacyNote << L {"Legacy cipher kept for compatibility"} << L {};
}

void TestElementDoc::ciphers()
{
    checkDocRow();
}

// Calls the mode step without the cipher step, which shows what the mode contributes by itself.
void TestElementDoc::cipherModeAlone()
{
    // A stream cipher has no mode paragraph.
    ElementDoc doc;
    // The document must come back without paragraphs or standards. It is reused for the next call,
    // so the two cases share one object.
    cipherModeDoc(doc, QStringLiteral("ChaCha20-Poly1305"));
    QVERIFY(doc.details.isEmpty());
    QVERIFY(doc.standards.isEmpty());
    // In lower case on purpose: the mode step matches the name whatever its case, even when called
    // directly. The Insecure level can only come from the mode here, since no cipher step has run.
    cipherModeDoc(doc, QStringLiteral("aes-128-ecb"));
    QCOMPARE(doc.rating, SecurityRating::Insecure);
}

// Hashes need no options, as the element's name carries the variant. The general introduction is
// the first paragraph of each row, in its hash or its XOF form, and also appears for names that
// are not recognised.
void TestElementDoc::hashes_data()
{
    addDocColumns();
    const QString sha2Cat = QStringLiteral("Hash/SHA-1 & SHA-2");
    const QString sha3Cat = QStringLiteral("Hash/SHA-3 & Keccak");
    const QString noAttacks = QStringLiteral("No practical attacks known.");
    // Half the output: 112 bits for 224-bit digests, the least NIST accepts (as RSA-2048 gives), 96
    // for SHA2-256/192, below it (NIST SP 800-107 §4.1, SP 800-57 Part 1 Table 3, SP 800-131A).
    const auto leastNote = [](const char *digest) {
        // The digest's own name is part of the note, so each row passes the spelling it uses as
        // element name.
        return QStringLiteral(
                   "Secure: %1 gives about 112 bits of collision resistance, the least NIST accepts, "
                   "as a 2048-bit RSA key does; prefer SHA2-256 or longer for data that must stay "
                   "safe beyond 2030.")
            .arg(QLatin1String(digest));
    };
    const QString shortNote192
        = QStringLiteral("SHA2-256/192 gives only about 96 bits of collision resistance, below the least "
                         "NIST accepts; use SHA2-256 or longer.");
    // The untruncated member of the family: two paragraphs, without the truncation one. The 256 in
    // the summary is taken from the name, and 256 / 2 = 128 bits of collision resistance clears
    // the 112-bit minimum.
    QTest::newRow("SHA2-256") << "SHA2-256" << sha2Cat << QJsonObject()
                              << "SHA-2 with a 256-bit output, the most widely deployed hash family (TLS, "
                                 "certificates, Bitcoin, code signing)."
                              << Recommended << noAttacks << L {hashIntro, sha2Para} << L {"FIPS 180-4"};
    // 224 / 2 = 112 bits, exactly the minimum, so the rating stays Recommended and only the note
    // changes.
    QTest::newRow("SHA2-224") << "SHA2-224" << sha2Cat << QJsonObject() << "" << Recommended
                              << leastNote("SHA2-224") << L {hashIntro, sha2Para, truncated}
                              << L {"FIPS 180-4"};
    // Truncated as well, but 384 / 2 = 192 bits, so the plain note applies: the caution follows
    // the output length, not the truncation.
    QTest::newRow("SHA2-384") << "SHA2-384" << sha2Cat << QJsonObject() << "" << Recommended << noAttacks
                              << L {hashIntro, sha2Para, truncated} << L {"FIPS 180-4"};
    // The whole text "512/256" appears as the length in the summary, while the strength follows
    // the output after the slash: 256 / 2 = 128 bits.
    QTest::newRow("SHA2-512/256")
        << "SHA2-512/256" << sha2Cat << QJsonObject()
        << "SHA-2 with a 512/256-bit output, the most widely deployed hash family (TLS, "
           "certificates, Bitcoin, code signing)."
        << Recommended << noAttacks << L {hashIntro, sha2Para, truncated} << L {"FIPS 180-4"};
    // The length that counts is the 224 after the slash. Reading 512 instead would give 256 bits
    // and lose the caution.
    QTest::newRow("SHA2-512/224") << "SHA2-512/224" << sha2Cat << QJsonObject() << "" << Recommended
                                  << leastNote("SHA2-512/224") << L {hashIntro, sha2Para, truncated}
                                  << L {"FIPS 180-4"};
    // SHA-256 cut short, with SHA-256's own initial values (NIST SP 800-208).
    QTest::newRow("SHA2-256/192") << "SHA2-256/192" << sha2Cat << QJsonObject() << "" << Insecure
                                  << shortNote192 << L {hashIntro, sha2Para, "the same initial values"}
                                  << L {"FIPS 180-4", "NIST SP 800-208"};
    // Shares the category with SHA-2 but gets only the introduction, not the SHA-2 paragraph.
    QTest::newRow("SHA1") << "SHA1" << sha2Cat << QJsonObject() << "" << Insecure << "" << L {hashIntro}
                          << L {"FIPS 180-4", "RFC 3174"};
    // Spellings the rows do not name fall to the bare entry.
    QTest::newRow("SHA-1") << "SHA-1" << sha2Cat << QJsonObject() << "SHA-1 hash function." << None << ""
                           << L {hashIntro} << L {};
    QTest::newRow("SHA-256") << "SHA-256" << sha2Cat << QJsonObject() << "SHA-256 hash function." << None
                             << "" << L {hashIntro} << L {};
    // Hash names are matched with case, unlike cipher names, where aes-128-gcm is recognised.
    QTest::newRow("sha2-256") << "sha2-256" << sha2Cat << QJsonObject() << "sha2-256 hash function." << None
                              << "" << L {hashIntro} << L {};
    // The second paragraph is the sponge's, where the SHA-2 rows have theirs.
    QTest::newRow("SHA3-256") << "SHA3-256" << sha3Cat << QJsonObject()
                              << "SHA-3 with a 256-bit output, standardised from the Keccak sponge after the "
                                 "2007\u20132012 NIST competition."
                              << Recommended << "" << L {hashIntro, "Sponge construction"} << L {"FIPS 202"};
    // Accepted with or without the hyphen. The formula counts output in bits: 32 bytes give
    // min(256 / 2, 256) = 128 bits of strength, and it takes 64 bytes to reach 256.
    QTest::newRow("SHAKE256") << "SHAKE256" << sha3Cat << QJsonObject() << "" << Recommended << noAttacks
                              << L {xofIntro, "min(output length / 2, 256)"} << L {"FIPS 202"};
    // The hyphenated spelling gives the same documentation, and the summary quotes it as written.
    QTest::newRow("SHAKE-256")
        << "SHAKE-256" << sha3Cat << QJsonObject()
        << "SHAKE-256 is an extendable-output function (XOF): a SHA-3 sponge that produces as "
           "many output bytes as you ask for."
        << Recommended << noAttacks << L {xofIntro, "min(output length / 2, 256)"} << L {"FIPS 202"};
    // The cap follows the number in the name: with 64 bytes of output, min(512 / 2, 128) stays at
    // 128.
    QTest::newRow("SHAKE-128") << "SHAKE-128" << sha3Cat << QJsonObject() << "" << Recommended << noAttacks
                               << L {xofIntro, "min(output length / 2, 128)"} << L {"FIPS 202"};
    // Cites the Keccak submission and not FIPS 202, because the padding differs from SHA-3 and the
    // same input gives another digest.
    QTest::newRow("KECCAK-256") << "KECCAK-256" << sha3Cat << QJsonObject() << "" << Recommended << ""
                                << L {hashIntro, "Ethereum"} << L {"Keccak submission v3"};
    // KMAC's building block (NIST SP 800-185), not Ethereum's Keccak.
    QTest::newRow("KECCAK-KMAC-128") << "KECCAK-KMAC-128" << sha3Cat << QJsonObject() << "" << UseWithCare
                                     << "" << L {xofIntro, "KMAC runs it"} << L {"NIST SP 800-185"};
    QTest::newRow("BLAKE2B-512") << "BLAKE2B-512"
                                 << "Hash/BLAKE2" << QJsonObject() << "" << Recommended << noAttacks
                                 << L {hashIntro, "BLAKE2b is optimised"} << L {"RFC 7693"};
    QTest::newRow("MD5") << "MD5"
                         << "Hash/Legacy" << QJsonObject() << "" << Insecure << md5Note << L {hashIntro}
                         << L {"RFC 1321"};
    // The name contains those of two other rows, so it has to match as a whole. The 36 bytes are
    // 16 from MD5 plus 20 from SHA-1, and the standards of both are listed before the TLS one.
    QTest::newRow("MD5-SHA1")
        << "MD5-SHA1"
        << "Hash/Legacy" << QJsonObject()
        << "MD5 and SHA-1 digests concatenated (36 bytes), used by the TLS 1.0 / 1.1 handshake." << Insecure
        << "Barely stronger than SHA-1 alone against collisions, and retired with TLS 1.0 / 1.1; only for "
           "old handshakes."
        << L {hashIntro} << L {"RFC 1321", "FIPS 180-4", "RFC 2246 (TLS 1.0)"};
    // Same category as MD5 but with its own note and standard.
    QTest::newRow("MD4") << "MD4"
                         << "Hash/Legacy" << QJsonObject() << "" << Insecure
                         << "Completely broken: collisions can be computed by hand in milliseconds."
                         << L {hashIntro} << L {"RFC 1320"};
    // 80 bits of collision resistance, as a 1024-bit RSA key gives: below 112 (NIST SP 800-131A).
    QTest::newRow("RIPEMD-160")
        << "RIPEMD-160"
        << "Hash/Legacy" << QJsonObject() << "" << Insecure
        << "RIPEMD-160 gives only about 80 bits of collision resistance, below the least NIST "
           "accepts: no signatures or certificates; inside HMAC it stays sound."
        << L {hashIntro, "Bitcoin addresses"} << L {"ISO/IEC 10118-3"};
    QTest::newRow("SM3") << "SM3"
                         << "Hash/SM3" << QJsonObject() << "" << Recommended << "" << L {hashIntro}
                         << L {"GB/T 32905-2016", "ISO/IEC 10118-3"};
    // In the Legacy category with MD4 and MD5, yet at level 2: the rating belongs to the hash, not
    // to the category.
    QTest::newRow("WHIRLPOOL") << "WHIRLPOOL"
                               << "Hash/Legacy" << QJsonObject() << "" << UseWithCare << "" << L {hashIntro}
                               << L {"ISO/IEC 10118-3"};
    QTest::newRow("MDC2") << "MDC2"
                          << "Hash/Legacy" << QJsonObject() << "" << Insecure << "" << L {hashIntro}
                          << L {"ISO/IEC 10118-2"};
}

void TestElementDoc::hashes()
{
    checkDocRow();
}

// MAC rows open with the general introduction, even for a name that is not recognised; KDF rows
// have no such opening. The digest, cipher, variant and cost figures come from the options and
// reach both the summary and the rating.
void TestElementDoc::macsAndKdfs_data()
{
    addDocColumns();
    const QString noAttacks = QStringLiteral("No practical attacks known.");
    // NIST SP 800-57 Part 1 Rev. 5, Table 3: HMAC-SHA-1 gives at least 128 bits, as PBKDF2-HMAC-SHA1
    // uses it; only a broken hash stays out of new designs (RFC 6151 §2.3).
    QTest::newRow("HMAC SHA1")
        << "HMAC"
        << "MAC" << options(R"j({"digest": "SHA1"})j")
        << "HMAC-SHA1: keyed hash H((K \u2295 opad) \u2016 H((K \u2295 ipad) \u2016 m))." << Recommended
        << "Secure with any modern hash." << L {macIntro, "nested construction"}
        << L {"RFC 2104", "FIPS 198-1"};
    // MD5 is Insecure as a hash but only UseWithCare inside HMAC, since collisions do not break
    // the construction.
    QTest::newRow("HMAC MD5") << "HMAC"
                              << "MAC" << options(R"j({"digest": "MD5"})j") << "" << UseWithCare
                              << "HMAC with MD5 is not broken, but avoid the weak hash in new designs."
                              << L {macIntro, "nested construction"} << L {"RFC 2104", "FIPS 198-1"};
    // The same note as with SHA1: the two digests are not treated differently here.
    QTest::newRow("HMAC SHA2-256") << "HMAC"
                                   << "MAC" << options(R"j({"digest": "SHA2-256"})j") << "" << Recommended
                                   << "Secure with any modern hash." << L {macIntro, "nested construction"}
                                   << L {"RFC 2104", "FIPS 198-1"};
    // A digest that looks like placeholders must come out unchanged. If the summary were built
    // with chained arg() calls, a later call would replace the %1 or %2 that an earlier one had
    // inserted. The row also shows that an unknown digest keeps HMAC at Recommended.
    QTest::newRow("HMAC placeholder digest")
        << "HMAC"
        << "MAC" << options(R"j({"digest": "%1%2"})j")
        << "HMAC-%1%2: keyed hash H((K \u2295 opad) \u2016 H((K \u2295 ipad) "
           "\u2016 m))."
        << Recommended << "" << L {macIntro, "nested construction"} << L {"RFC 2104", "FIPS 198-1"};
    // MAC names are matched with case. The introduction still comes from the category, while the
    // summary falls back to the name and there is no rating.
    QTest::newRow("hmac lower-case") << "hmac"
                                     << "MAC" << QJsonObject() << "hmac" << None << "" << L {macIntro}
                                     << L {};
    QTest::newRow("CMAC")
        << "CMAC"
        << "MAC" << options(R"j({"cipher": "AES-128-CBC"})j")
        << "CMAC: a MAC built from a block cipher (AES-128-CBC) in CBC-MAC fashion with subkeys for "
           "the last block."
        << Recommended << "" << L {macIntro} << L {"NIST SP 800-38B", "RFC 4493"};
    // The note carries the condition for the rating: a repeated IV under one key breaks GMAC as it
    // breaks GCM.
    QTest::newRow("GMAC") << "GMAC"
                          << "MAC" << options(R"j({"cipher": "AES-128-GCM"})j") << "" << Recommended
                          << "Secure as long as the IV never repeats under the same key, as for GCM."
                          << L {macIntro} << L {"NIST SP 800-38D"};
    QTest::newRow("KMAC-128")
        << "KMAC-128"
        << "MAC" << QJsonObject()
        << "KMAC-128: Keccak-based MAC with optional customisation string and variable output "
           "length."
        << Recommended << noAttacks << L {macIntro} << L {"NIST SP 800-185"};
    // The spelling without the hyphen must lead to the same entry as the one above.
    QTest::newRow("KMAC128") << "KMAC128"
                             << "MAC" << QJsonObject() << "" << Recommended << noAttacks << L {macIntro}
                             << L {"NIST SP 800-185"};
    // Level 2 because the key is good for a single message, which the second paragraph has to say.
    QTest::newRow("POLY1305") << "POLY1305"
                              << "MAC" << QJsonObject() << "" << UseWithCare << ""
                              << L {macIntro, "never be used for two messages"} << L {"RFC 8439"};
    // Rated and introduced, but with no standard: an empty list is compared exactly too.
    QTest::newRow("SIPHASH") << "SIPHASH"
                             << "MAC" << QJsonObject() << "" << UseWithCare << "" << L {macIntro} << L {};
    QTest::newRow("BLAKE2BMAC")
        << "BLAKE2BMAC"
        << "MAC" << QJsonObject()
        << "BLAKE2BMAC: BLAKE2 in keyed mode, a fast MAC without the HMAC construction." << Recommended
        << noAttacks << L {macIntro} << L {"RFC 7693"};

    const QString pbkdf2Para = QStringLiteral("not memory-hard");
    // One iteration short of the threshold, which pins the comparison: 599 999 is still too few.
    QTest::newRow("PBKDF2 599999")
        << "PBKDF2"
        << "KDF" << options(R"j({"digest": "SHA2-256", "iter": 599999})j")
        << "PBKDF2 derives a key from a password by iterating HMAC-SHA2-256 599999 times." << UseWithCare
        << pbkdf2Low << L {pbkdf2Para} << L {"RFC 8018", "NIST SP 800-132"};
    // Exactly at the threshold, which counts as enough. Together with the row above it fixes the
    // limit to the single iteration.
    QTest::newRow("PBKDF2 600000") << "PBKDF2"
                                   << "KDF" << options(R"j({"digest": "SHA2-256", "iter": 600000})j") << ""
                                   << Recommended << "Acceptable for passwords; Argon2id is preferred."
                                   << L {pbkdf2Para} << L {"RFC 8018", "NIST SP 800-132"};
    // OWASP asks 1 300 000 iterations of HMAC-SHA1.
    QTest::newRow("PBKDF2 600000 with SHA1")
        << "PBKDF2"
        << "KDF" << options(R"j({"digest": "SHA1", "iter": 600000})j") << "" << UseWithCare
        << "OWASP recommends at least 1 300 000 iterations with SHA-1 for passwords; memory-hard Argon2id is "
           "preferred."
        << L {pbkdf2Para} << L {"RFC 8018", "NIST SP 800-132"};
    // An absent iter reads as 0. That is below the 1 000 minimum, so the level is Insecure and not
    // the UseWithCare of a count that is merely low.
    QTest::newRow("PBKDF2 without iter")
        << "PBKDF2"
        << "KDF" << options(R"j({"digest": "SHA2-256"})j")
        << "PBKDF2 derives a key from a password by iterating HMAC-SHA2-256 0 times." << Insecure
        << pbkdf2None << L {pbkdf2Para} << L {"RFC 8018", "NIST SP 800-132"};
    // Text is not converted to a number and reads as 0. Had it been converted, 900 000 would pass
    // the 600 000 limit and the row would be Recommended.
    QTest::newRow("PBKDF2 iter as text")
        << "PBKDF2"
        << "KDF" << options(R"j({"digest": "SHA2-256", "iter": "900000"})j")
        << "PBKDF2 derives a key from a password by iterating HMAC-SHA2-256 0 times." << Insecure
        << pbkdf2None << L {pbkdf2Para} << L {"RFC 8018", "NIST SP 800-132"};
    // Recommended as a KDF, with a second paragraph that rules out passwords; the rating alone
    // would not tell the reader that.
    QTest::newRow("HKDF") << "HKDF"
                          << "KDF" << QJsonObject() << "" << Recommended << ""
                          << L {"Extract: PRK", "Not suitable for passwords"}
                          << L {"RFC 5869", "NIST SP 800-56C"};
    // Below OWASP's N = 2^17 with p = 1 (2^15 needs p = 3).
    QTest::newRow("scrypt") << "scrypt"
                            << "KDF" << options(R"j({"log2n": 15, "r": 8, "p": 1})j")
                            << "scrypt is a memory-hard password KDF (N = 2^15, r = 8, p = 1)." << UseWithCare
                            << "" << L {"128\u00b7N\u00b7r"} << L {"RFC 7914"};
    // The element is called Argon2 and the variant comes from the options. The work is enough: 65
    // 536 KiB with 3 passes is well above the 12 288 KiB asked for at 3 passes.
    QTest::newRow("Argon2id")
        << "Argon2"
        << "KDF" << options(R"j({"variant": "ARGON2ID", "memory": 65536, "iter": 3})j")
        << "ARGON2ID, winner of the 2015 Password Hashing Competition, with 65536 KiB memory and "
           "3 passes."
        << Recommended << "The recommended password hashing function (OWASP, RFC 9106)."
        << L {"Argon2d resists"} << L {"RFC 9106"};
    // The same memory and passes as the Argon2id row, so the drop to level 2 and its note are due
    // to the variant alone.
    QTest::newRow("Argon2i") << "Argon2"
                             << "KDF"
                             << options(R"j({"variant": "ARGON2I", "memory": 65536, "iter": 3, "lanes": 1})j")
                             << "" << UseWithCare
                             << "Prefer Argon2id unless you specifically need this variant."
                             << L {"Argon2d resists"} << L {"RFC 9106"};
    // Both notes apply; the shortfall of work is the more serious one.
    QTest::newRow("Argon2i with too little work")
        << "Argon2"
        << "KDF" << options(R"j({"variant": "ARGON2I", "memory": 8192, "iter": 1, "lanes": 1})j") << ""
        << UseWithCare
        << "Too little work for passwords: OWASP accepts at least 47 104 KiB with 1 pass, 19 456 KiB with 2 "
           "passes, 12 288 KiB with 3 passes, 9 216 KiB with 4 passes or 7 168 KiB with 5 passes."
        << L {"Argon2d resists"} << L {"RFC 9106"};
    QTest::newRow("Argon2d") << "Argon2"
                             << "KDF" << options(R"j({"variant": "ARGON2D"})j") << "" << UseWithCare << ""
                             << L {"Argon2d resists"} << L {"RFC 9106"};
    // Ends at level 2 in contrast to the upper-case row. It also gives no memory or iter, and the
    // note is left open.
    QTest::newRow("argon2id lower-case") << "Argon2"
                                         << "KDF" << options(R"j({"variant": "argon2id"})j") << ""
                                         << UseWithCare << "" << L {"Argon2d resists"} << L {"RFC 9106"};
    // The KDF category adds nothing by itself: an unknown name gets neither paragraph nor rating,
    // where an unknown MAC still gets the introduction.
    QTest::newRow("unknown KDF") << "TLS1-PRF"
                                 << "KDF" << QJsonObject() << "TLS1-PRF" << None << "" << L {} << L {};
}

void TestElementDoc::macsAndKdfs()
{
    checkDocRow();
}

// The family supplies the first paragraph, the rating and its standards; the operation, read from
// the element's name, then adds its summary, paragraphs and any further standards. Options such as
// type and padding can lower the verdict on the family.
void TestElementDoc::publicKeys_data()
{
    addDocColumns();
    const QString rsa = QStringLiteral("RSA (1977)");
    const QString der = QStringLiteral("Keys are passed on as DER bytes");
    const QString ec = QStringLiteral("Elliptic curve cryptography over prime fields");
    const QString shortData = QStringLiteral("RSA can only encrypt short data");
    const QString rsaStandards[] = {QStringLiteral("RFC 8017 (PKCS #1)"), QStringLiteral("FIPS 186-5")};
    // Expected for RSA keys and signatures. Encryption and encapsulation share only its first
    // entry, which is why the two strings are kept separately.
    const L rsaStd {rsaStandards[0], rsaStandards[1]};
    // Encryption is key transport: NIST SP 800-56B, not the signature standard FIPS 186-5.
    const L rsaTransport {rsaStandards[0], QStringLiteral("NIST SP 800-56B Rev. 2")};
    const QString ecdsaCat = QStringLiteral("ECC/ECDSA & ECDH");
    // The type goes into the summary as written, and the key-pair step adds the DER paragraph
    // after the family's.
    QTest::newRow("RSA 2048 key pair")
        << "RSA Key Pair"
        << "RSA" << options(R"j({"type": "RSA 2048"})j")
        << "Generates a fresh RSA 2048 key pair: the private key stays secret, the "
           "public key can be shared."
        << Recommended << rsaNote << L {rsa, der} << rsaStd;
    // The size is read from the type: 1024 bits lifts the level from 1 to 3 and replaces the
    // family note.
    QTest::newRow("RSA 1024 key pair")
        << "RSA Key Pair"
        << "RSA" << options(R"j({"type": "RSA 1024"})j") << "" << Insecure
        << "1024-bit RSA (\u2248 80-bit security) is within reach of large attackers; "
           "use \u2265 2048 bits."
        << L {rsa, der} << rsaStd;
    // The size stands between other words here and must not be mistaken for a short one.
    QTest::newRow("RSA-PSS key pair") << "RSA Key Pair"
                                      << "RSA" << options(R"j({"type": "RSA-PSS 2048 (PSS only)"})j") << ""
                                      << Recommended << rsaNote << L {rsa, der} << rsaStd;
    // Without a type the summary uses the part of the category after the slash, "EdDSA (Ed25519,
    // Ed448)".
    QTest::newRow("EdDSA key pair without type")
        << "EdDSA Key Pair"
        << "ECC/EdDSA (Ed25519, Ed448)" << QJsonObject()
        << "Generates a fresh EdDSA (Ed25519, Ed448) key pair: the private key stays secret, the public key "
           "can be "
           "shared."
        << Recommended << "" << L {"EdDSA signs deterministically", der} << L {"RFC 8032", "FIPS 186-5"};
    // The curve adds a third paragraph after the DER one, chosen by the type.
    QTest::newRow("secp256k1 key pair")
        << "EC Key Pair" << ecdsaCat << options(R"j({"type": "secp256k1"})j") << "" << Recommended
        << "Secure; not quantum-safe." << L {ec, der, "Bitcoin / Ethereum curve"}
        << L {"FIPS 186-5", "SEC 1"};
    // The same element with another curve: no third paragraph.
    QTest::newRow("P-256 key pair") << "EC Key Pair" << ecdsaCat << options(R"j({"type": "P-256"})j") << ""
                                    << Recommended << "" << L {ec, der} << L {"FIPS 186-5", "SEC 1"};
    QTest::newRow("DH key pair") << "DH Key Pair"
                                 << "Diffie-Hellman" << options(R"j({"type": "ffdhe2048"})j") << ""
                                 << Recommended << "" << L {"Finite field", der}
                                 << L {"RFC 7919 (ffdhe)", "RFC 3526 (modp)", "NIST SP 800-56A"};
    // The padding adds the third paragraph. The standards are those for key transport, so FIPS
    // 186-5 must not appear even though the family is the same.
    QTest::newRow("RSA Encrypt OAEP")
        << "RSA Encrypt"
        << "RSA" << options(R"j({"padding": "OAEP"})j")
        << "Public key encryption: anyone can encrypt with the public key, only the "
           "private key decrypts."
        << Recommended << rsaNote << L {rsa, shortData, "OAEP adds randomness"} << rsaTransport;
    // The short-data paragraph remains but the one on OAEP goes, and the level rises from 1 to 2.
    QTest::newRow("RSA Encrypt PKCS1") << "RSA Encrypt"
                                       << "RSA" << options(R"j({"padding": "PKCS#1 v1.5"})j") << ""
                                       << UseWithCare << "" << L {rsa, shortData} << rsaTransport;
    // "None" here is the caption of the padding option, not the rating constant. It takes RSA to
    // Insecure, with a note that replaces the family's.
    QTest::newRow("RSA Encrypt None") << "RSA Encrypt"
                                      << "RSA" << options(R"j({"padding": "None"})j") << "" << Insecure
                                      << "Textbook RSA without padding is deterministic and malleable."
                                      << L {rsa, shortData} << rsaTransport;
    // Without padding the decrypting side gets the same level as the encrypting one, under its own
    // summary.
    QTest::newRow("RSA Decrypt None") << "RSA Decrypt"
                                      << "RSA" << options(R"j({"padding": "None"})j")
                                      << "Decrypts data that was encrypted to the matching public key."
                                      << Insecure << "" << L {rsa, shortData} << rsaTransport;
    // Decryption, unlike encryption, shows the failed padding and says why a server must not.
    QTest::newRow("RSA Decrypt PKCS1")
        << "RSA Decrypt"
        << "RSA" << options(R"j({"padding": "PKCS#1 v1.5"})j") << "" << UseWithCare << ""
        << L {rsa, shortData, "implicit rejection"} << rsaTransport;
    // Shares the summary with RSA encryption, but not the paragraph on short data, which is about
    // RSA.
    QTest::newRow("SM2 Encrypt")
        << "SM2 Encrypt"
        << "ECC/SM2" << QJsonObject()
        << "Public key encryption: anyone can encrypt with the public key, only the private "
           "key decrypts."
        << Recommended << "" << L {"SM2 is the Chinese"} << L {"GB/T 32918"};
    // For signatures the family standards stay, FIPS 186-5 included.
    QTest::newRow("RSA Sign PSS") << "RSA Sign"
                                  << "RSA" << options(R"j({"padding": "PSS"})j") << "" << Recommended
                                  << rsaNote << L {rsa, "RSA-PSS adds a random salt"} << rsaStd;
    // The same padding caption that lowers RSA encryption to level 2 leaves a signature at
    // Recommended: the operation has to be known before the padding is judged.
    QTest::newRow("RSA Sign PKCS1") << "RSA Sign"
                                    << "RSA" << options(R"j({"padding": "PKCS#1 v1.5"})j") << ""
                                    << Recommended << rsaNote << L {rsa, "PKCS #1 v1.5 signatures"} << rsaStd;
    // The second paragraph concerns the nonce; using one twice with the same key reveals that key.
    QTest::newRow("ECDSA Sign")
        << "ECDSA Sign" << ecdsaCat << QJsonObject()
        << "Signs the message with the private key; anyone with the public key can verify it." << Recommended
        << "" << L {ec, "nonce"} << L {"FIPS 186-5", "SEC 1"};
    // Signing adds ISO/IEC 14888-3, which the encryption row of the same family does not have.
    QTest::newRow("SM2 Sign") << "SM2 Sign"
                              << "ECC/SM2" << QJsonObject() << "" << Recommended << ""
                              << L {"SM2 is the Chinese"} << L {"GB/T 32918", "ISO/IEC 14888-3"};
    QTest::newRow("ML-DSA Verify")
        << "ML-DSA Verify"
        << "Post-Quantum/ML-DSA (Dilithium)" << QJsonObject()
        << "Checks a signature against the message and public key; outputs 01 when valid, "
           "00 otherwise."
        << Recommended << "Quantum-resistant signatures." << L {"ML-DSA (CRYSTALS"} << L {"FIPS 204"};
    // The agreement step adds its paragraph on Z and one more standard after those of the curve
    // family.
    QTest::newRow("ECDH")
        << "ECDH" << ecdsaCat << QJsonObject()
        << "Key agreement: combines your private key with the peer's public key into a shared secret "
           "Z that both sides compute identically."
        << Recommended << "" << L {ec, "Z is not uniformly random"}
        << L {"FIPS 186-5", "SEC 1", "NIST SP 800-56A"};
    // Both steps add "NIST SP 800-56A"; it is listed once, where it first came.
    QTest::newRow("DH Key Agreement")
        << "DH Key Agreement"
        << "Diffie-Hellman" << QJsonObject() << "" << Recommended
        << "Secure with \u2265 2048-bit groups, like RSA with \u2265 2048-bit keys; larger and slower than "
           "X25519 / ECDH; not quantum-safe."
        << L {"Finite field", "Z is not uniformly random"}
        << L {"RFC 7919 (ffdhe)", "RFC 3526 (modp)", "NIST SP 800-56A"};
    // The family comes from X25519, the operation from the last word of the name. The
    // encapsulation step adds RFC 9180, which belongs to this KEM and not to ML-KEM below.
    QTest::newRow("X25519 DHKEM")
        << "X25519 DHKEM Encapsulate"
        << "ECC/X25519 & X448" << QJsonObject()
        << "Key encapsulation: creates a random shared secret K and a ciphertext that only "
           "the private key holder can open."
        << Recommended << "" << L {"X25519 / X448", "modern replacement"}
        << L {"RFC 7748", "RFC 9180 (HPKE)"};
    // The paragraph on encapsulation is shared with the row above, but FIPS 203 covers the whole
    // scheme, so the operation adds no standard.
    QTest::newRow("ML-KEM Encapsulate")
        << "ML-KEM Encapsulate"
        << "Post-Quantum/ML-KEM (Kyber)" << QJsonObject() << "" << Recommended << ""
        << L {"ML-KEM (CRYSTALS", "modern replacement"} << L {"FIPS 203"};
    // The prime marks the recovered value, which equals K only for a matching key and ciphertext.
    // As with encryption, FIPS 186-5 is absent.
    QTest::newRow("RSA Decapsulate")
        << "RSA Decapsulate"
        << "RSA" << QJsonObject()
        << "Recovers the shared secret K\u2032 from the ciphertext with the private key; "
           "K\u2032 = K."
        << Recommended << "" << L {rsa, "modern replacement"}
        << L {rsaStandards[0], "NIST SP 800-56B (RSASVE)"};
    QTest::newRow("SLH-DSA Sign") << "SLH-DSA Sign"
                                  << "Post-Quantum/SLH-DSA (SPHINCS+)" << QJsonObject() << "" << Recommended
                                  << "Quantum-resistant with minimal assumptions." << L {"SLH-DSA (SPHINCS+)"}
                                  << L {"FIPS 205"};
    // An unknown operation in a known family loses only what the operation would add. The rating,
    // note, first paragraph and standards of RSA remain, and the summary falls back to the name.
    QTest::newRow("unknown operation")
        << "RSA Frobnicate"
        << "RSA" << QJsonObject() << "RSA Frobnicate" << Recommended << rsaNote << L {rsa} << rsaStd;
}

void TestElementDoc::publicKeys()
{
    checkDocRow();
}

// The class is declared in a source file, so the moc output included after this line has to be
// compiled with it: QtTest finds the slots, and pairs them with their tables, through that
// meta-object.
TEMBRIX_TEST(TestElementDoc)
#include "tst_elementdoc.moc"
