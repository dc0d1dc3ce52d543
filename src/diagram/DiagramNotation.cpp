/*
 * Runs one chain of tests on the type name and the first part of the category path; the first
 * match alone decides the look. Branches that test an exact name stand before the category branch
 * that could also catch it, so their order matters. Fixed tables turn names into short symbols,
 * and the saved options fill the detail line. Symbol and detail then pass through one common last
 * step, whichever branch set them. Fields that a branch doesn't set keep the values the node came
 * with.
 */
#include "DiagramNotation.h"

#include "DiagramText.h"

#include <QHash>

#include <initializer_list>

namespace {

const QHash<QString, QString> &logicSymbols()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QHash<QString, QString> table {
        {QStringLiteral("Equals"), QStringLiteral("=")},
        {QStringLiteral("Not Equals"), QStringLiteral("\u2260")},
        {QStringLiteral("Greater Than"), QStringLiteral(">")},
        {QStringLiteral("Less Than"), QStringLiteral("<")},
        {QStringLiteral("Greater or Equal"), QStringLiteral("\u2265")},
        {QStringLiteral("Less or Equal"), QStringLiteral("\u2264")},
        {QStringLiteral("Not"), QStringLiteral("\u00AC")},
    };
    return table;
}

// Keyed by the full type name. The superscript minus one marks the inverse of an encoding, and a
// type without an entry is drawn with its own name.
const QHash<QString, QString> &toolSymbols()
{
    static const QHash<QString, QString> table {
        {QStringLiteral("Base64 Encode"), QStringLiteral("Base64")},
        {QStringLiteral("Base64 Decode"), QStringLiteral("Base64\u207B\u00B9")},
        {QStringLiteral("Hex Encode"), QStringLiteral("Hex")},
        {QStringLiteral("Hex Decode"), QStringLiteral("Hex\u207B\u00B9")},
        {QStringLiteral("Public Key"), QStringLiteral("pk(\u00B7)")},
        {QStringLiteral("Key to PEM"), QStringLiteral("PEM")},
        {QStringLiteral("Key Details"), QStringLiteral("Info")},
        {QStringLiteral("Key to Raw"), QStringLiteral("raw(\u00B7)")},
        {QStringLiteral("Raw to Key"), QStringLiteral("DER(\u00B7)")},
        {QStringLiteral("Encode Key"), QStringLiteral("Encode")},
        {QStringLiteral("PKCS #12 Export"), QStringLiteral("PKCS12")},
        {QStringLiteral("PKCS #12 Import"), QStringLiteral("PKCS12\u207B\u00B9")},
    };
    return table;
}

// Keyed by the last word of the type name, so one entry serves a whole family: "RSA Sign" and
// "Sign" both find "Sign".
const QHash<QString, QString> &publicKeySymbols()
{
    static const QHash<QString, QString> table {
        {QStringLiteral("Sign"), QStringLiteral("Sign")},
        {QStringLiteral("Verify"), QStringLiteral("Vrfy")},
        {QStringLiteral("Encrypt"), QStringLiteral("Enc")},
        {QStringLiteral("Decrypt"), QStringLiteral("Dec")},
        {QStringLiteral("Encapsulate"), QStringLiteral("Encaps")},
        {QStringLiteral("Decapsulate"), QStringLiteral("Decaps")},
    };
    return table;
}

// The fixed sides of an element, as far as it has ports for them.
void replaceSides(DiagramNode &node, std::initializer_list<PortSide> sides)
{
    qsizetype i = 0;
    for (const PortSide side : sides) {
        // With fewer ports than sides the surplus sides are dropped; with more, the further ports
        // keep the sides they had. Three inputs given left and bottom leave the third as it was.
        if (i >= node.inputSides.size())
            break;
        node.inputSides[i++] = int(side);
    }
}

qint64 integerOption(const QJsonObject &options, const char *key)
{
    const QJsonValue value = options.value(QLatin1String(key));
    // A missing option, a number saved as text and a fraction such as 2.5 all read as 0.
    return value.isDouble() ? value.toInteger() : 0;
}

} // namespace

void applyNotation(DiagramNode &node, const QString &t, const QString &categoryPath,
                   const QJsonObject &options)
{
    const QString top = categoryPath.section(QLatin1Char('/'), 0, 0);
    // The split is at the last blank: "RSA Key Pair" gives the last word "Pair", the stem "RSA
    // Key" and the first word "RSA". A name of one word is its own last word and has an empty
    // stem.
    const qsizetype lastBlank = t.lastIndexOf(QLatin1Char(' '));
    const QString lastWord = lastBlank < 0 ? t : t.mid(lastBlank + 1);
    const QString stem = lastBlank < 0 ? QString() : t.left(lastBlank);
    const QString firstWord = t.section(QLatin1Char(' '), 0, 0);

    if (top == QStringLiteral("Display")) {
        node.kind = DiagramNode::Display;
    } else if (t == QStringLiteral("Text Source") || t == QStringLiteral("Random Bytes")
               || t == QStringLiteral("HexSource")) {
        node.kind = DiagramNode::Source;
    } else if (t == QStringLiteral("Private Key")) {
        node.symbol = QStringLiteral("Key");
        node.detail = QStringLiteral("entered");
        node.rounded = true;
    } else if (top == QStringLiteral("Hash")) {
        node.symbol = QStringLiteral("H");
        node.detail = t;
    } else if (top == QStringLiteral("Symmetric Ciphers")) {
        // Any last word other than "Encrypt" counts as decryption here.
        node.symbol = lastWord == QStringLiteral("Encrypt") ? QStringLiteral("E") : QStringLiteral("D");
        node.detail = firstOption(options, {"cipher"});
    } else if (top == QStringLiteral("MAC") || top == QStringLiteral("KDF")) {
        node.symbol = t;
        node.detail = firstOption(options, {"digest", "variant", "cipher"});
        const QString mode = firstOption(options, {"mode"});
        // The full mode goes unmentioned, and another is spelled out: with the digest SHA256,
        // EXTRACT_ONLY gives "SHA256, extract only".
        if (t == QStringLiteral("HKDF") && !mode.isEmpty() && mode != QStringLiteral("EXTRACT_AND_EXPAND"))
            node.detail += QStringLiteral(", ") + mode.toLower().replace(QLatin1Char('_'), QLatin1Char(' '));
    } else if (t == QStringLiteral("XOR")) {
        node.kind = DiagramNode::Operator;
        // Painting and the assignment of input slots compare the symbol with this same character,
        // to draw the cross and to let the two inputs trade sides. A change here must be made
        // there too.
        node.symbol = QStringLiteral("\u2295");
        replaceSides(node, {PortSide::Left, PortSide::Top});
    } else if (top == QStringLiteral("Logic") && t != QStringLiteral("If Else")) {
        node.kind = DiagramNode::Operator;
        node.symbol = logicSymbols().value(t);
        // A comparison takes its first operand from the left and its second from below; an element
        // with one input keeps its side.
        if (node.inputSides.size() == 2)
            replaceSides(node, {PortSide::Left, PortSide::Bottom});
    } else if (t == QStringLiteral("If Else")) {
        node.symbol = QStringLiteral("if");
        node.detail = QStringLiteral("b ? x : y");
        // The first input, the condition, enters from above, and the two values it chooses between
        // enter from the left in order.
        replaceSides(node, {PortSide::Top, PortSide::Left, PortSide::Left});
    } else if (t == QStringLiteral("Concatenate")) {
        node.kind = DiagramNode::Operator;
        node.symbol = QStringLiteral("\u2016");
        replaceSides(node, {PortSide::Left, PortSide::Bottom});
    } else if (top == QStringLiteral("Encoding") || top == QStringLiteral("Key Tools")) {
        node.dashed = true;
        node.symbol = toolSymbols().value(t, t);
        if (t == QStringLiteral("Slice")) {
            const qint64 offset = integerOption(options, "offset");
            const qint64 length = integerOption(options, "length");
            // The second number is the end, not the length: offset 4 and length 12 give "[4:16]".
            // A negative length means up to the end and gives "[4:]".
            node.symbol = length < 0
                ? QStringLiteral("[%1:]").arg(offset)
                : QStringLiteral("[%1:%2]").arg(QString::number(offset), QString::number(offset + length));
        }
    } else if (lastWord == QStringLiteral("Pair")) {
        node.symbol = QStringLiteral("KeyGen");
        node.detail = firstOption(options, {"type"});
        // Without a type option the name itself tells the kind of key, by its first word.
        if (node.detail.isEmpty())
            node.detail = firstWord;
        node.rounded = true;
    } else {
        const auto known = publicKeySymbols().constFind(lastWord);
        if (known != publicKeySymbols().constEnd())
            node.symbol = known.value();
        else if (t == QStringLiteral("ECDH") || lastWord == QStringLiteral("Agreement"))
            node.symbol = QStringLiteral("DH");
        else
            node.symbol = t;
        // "ECDH" is a single word with an empty stem, so its detail is set by hand. Otherwise the
        // parts add up: "RSA Sign" with SHA256 and PSS gives "RSA, SHA256, PSS".
        node.detail = t == QStringLiteral("ECDH") ? QStringLiteral("ECDH") : stem;
        const QString digest = firstOption(options, {"digest"});
        if (!digest.isEmpty() && lastWord != QStringLiteral("Encrypt")
            && lastWord != QStringLiteral("Decrypt"))
            node.detail += QStringLiteral(", ") + digest;
        if (firstOption(options, {"padding"}) == QStringLiteral("PSS"))
            node.detail += QStringLiteral(", PSS");
    }
    // Done once after the chain, so a new branch can set plain text and need not call this itself.
    node.symbol = drawableText(node.symbol);
    node.detail = drawableText(node.detail);
}
