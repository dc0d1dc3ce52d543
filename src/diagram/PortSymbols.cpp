#include "PortSymbols.h"

#include <QHash>
#include <QStringList>

namespace {

const QHash<QString, QString> &inputSymbols()
{
    static const QHash<QString, QString> table {
        {QStringLiteral("key"), QStringLiteral("k")},
        {QStringLiteral("private key"), QStringLiteral("sk")},
        {QStringLiteral("public key"), QStringLiteral("pk")},
        {QStringLiteral("peer public key"), QStringLiteral("pk")},
        {QStringLiteral("iv"), QStringLiteral("iv")},
        {QStringLiteral("aad"), QStringLiteral("ad")},
        {QStringLiteral("associated data"), QStringLiteral("ad")},
        {QStringLiteral("salt"), QStringLiteral("salt")},
        {QStringLiteral("info"), QStringLiteral("info")},
        {QStringLiteral("password"), QStringLiteral("pw")},
        {QStringLiteral("plaintext"), QStringLiteral("m")},
        {QStringLiteral("message"), QStringLiteral("m")},
        {QStringLiteral("data"), QStringLiteral("m")},
        {QStringLiteral("input key"), QStringLiteral("ikm")},
        {QStringLiteral("customization"), QStringLiteral("S")},
        {QStringLiteral("secret"), QStringLiteral("sec")},
        {QStringLiteral("tag"), QStringLiteral("t")},
        {QStringLiteral("signature"), QStringLiteral("\u03C3")},
        {QStringLiteral("ciphertext"), QStringLiteral("c")},
        {QStringLiteral("condition"), QStringLiteral("b")},
    };
    return table;
}

const QHash<QString, QString> &outputSymbols()
{
    static const QHash<QString, QString> table {
        {QStringLiteral("ciphertext"), QStringLiteral("c")},
        {QStringLiteral("tag"), QStringLiteral("t")},
        {QStringLiteral("digest"), QStringLiteral("h")},
        {QStringLiteral("mac"), QStringLiteral("\u03C4")},
        {QStringLiteral("key"), QStringLiteral("k")},
        {QStringLiteral("private key"), QStringLiteral("sk")},
        {QStringLiteral("public key"), QStringLiteral("pk")},
        {QStringLiteral("signature"), QStringLiteral("\u03C3")},
        {QStringLiteral("plaintext"), QStringLiteral("m\u2032")},
        {QStringLiteral("random"), QStringLiteral("r")},
        {QStringLiteral("utf-8 bytes"), QStringLiteral("m")},
        {QStringLiteral("data"), QStringLiteral("x")},
        {QStringLiteral("base64 text"), QStringLiteral("b")},
        {QStringLiteral("hex text"), QStringLiteral("x")},
        {QStringLiteral("a xor b"), QStringLiteral("y")},
        {QStringLiteral("a || b"), QStringLiteral("y")},
        {QStringLiteral("slice"), QStringLiteral("y")},
        {QStringLiteral("valid (01/00)"), QStringLiteral("b")},
        {QStringLiteral("result (01/00)"), QStringLiteral("b")},
        {QStringLiteral("result"), QStringLiteral("y")},
        {QStringLiteral("pem text"), QStringLiteral("pem")},
        {QStringLiteral("text"), QStringLiteral("info")},
        {QStringLiteral("raw bytes"), QStringLiteral("raw")},
        {QStringLiteral("encoded key"), QStringLiteral("key")},
        {QStringLiteral("bytes"), QStringLiteral("x")},
    };
    return table;
}

const QStringList &bottomPrefixes()
{
    static const QStringList prefixes {QStringLiteral("iv"),     QStringLiteral("aad"),
                                       QStringLiteral("salt"),   QStringLiteral("info"),
                                       QStringLiteral("tag"),    QStringLiteral("customization"),
                                       QStringLiteral("secret"), QStringLiteral("associated")};
    return prefixes;
}

} // namespace

PortSide inputSide(const QString &caption)
{
    const QString lower = caption.toLower();
    if (lower.contains(QStringLiteral("key")) && !lower.startsWith(QStringLiteral("input")))
        return PortSide::Top;
    for (const QString &prefix : bottomPrefixes()) {
        if (lower.startsWith(prefix))
            return PortSide::Bottom;
    }
    return PortSide::Left;
}

QString inputSymbol(const QString &caption)
{
    return inputSymbols().value(caption.toLower());
}

QString outputSymbol(const QString &caption, const QString &typeName)
{
    const QString lower = caption.toLower();
    if (lower == QStringLiteral("shared secret")) {
        if (typeName.endsWith(QStringLiteral("Decapsulate")))
            return QStringLiteral("K\u2032");
        if (typeName.endsWith(QStringLiteral("Encapsulate")))
            return QStringLiteral("K");
        return QStringLiteral("Z");
    }
    const auto found = outputSymbols().constFind(lower);
    if (found != outputSymbols().constEnd())
        return found.value();
    if (lower.isEmpty())
        return QStringLiteral("x");
    // The first character, not half of a surrogate pair.
    return lower.left(lower.at(0).isHighSurrogate() && lower.size() > 1 ? 2 : 1);
}
