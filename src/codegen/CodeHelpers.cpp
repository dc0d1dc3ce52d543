#include "CodeHelpers.h"

#include "HelperTexts.h"

namespace {

struct Row
{
    const char *name;
    QStringList dependsOn;
    QStringList includes;
};

CodeHelper makeHelper(const Row &row)
{
    const QString name = QString::fromLatin1(row.name);
    HelperText text = dataHelperText(name);
    if (!*text.cpp && !*text.python)
        text = keyHelperText(name);
    if (!*text.cpp && !*text.python)
        text = keyFormatHelperText(name);
    return {name, row.dependsOn, row.includes, QString::fromUtf8(text.cpp), QString::fromUtf8(text.python)};
}

QList<CodeHelper> buildHelpers()
{
    const QString coreNames = QStringLiteral("openssl/core_names.h");
    const Row rows[] = {
        {"legacy", {}, {QStringLiteral("openssl/provider.h")}},
        {"params", {}, {QStringLiteral("openssl/param_build.h")}},
        {"random", {}, {QStringLiteral("openssl/rand.h")}},
        {"base64", {}, {}},
        {"hex", {}, {}},
        {"concat", {}, {}},
        {"logic", {}, {QStringLiteral("openssl/crypto.h")}},
        {"xor", {}, {}},
        {"slice", {}, {}},
        {"digest", {}, {}},
        {"cipher", {}, {}},
        {"mac", {QStringLiteral("params")}, {}},
        {"kdf", {QStringLiteral("params")}, {QStringLiteral("openssl/kdf.h")}},
        {"keys", {}, {QStringLiteral("openssl/decoder.h"), QStringLiteral("openssl/encoder.h")}},
        {"keygen", {QStringLiteral("params"), QStringLiteral("keys")}, {}},
        {"sign", {QStringLiteral("keys")}, {coreNames, QStringLiteral("openssl/rsa.h")}},
        {"derive", {QStringLiteral("keys")}, {QStringLiteral("openssl/dh.h")}},
        {"kem", {QStringLiteral("keys")}, {}},
        {"pkey_crypt", {QStringLiteral("keys")}, {QStringLiteral("openssl/rsa.h")}},
        {"key_raw",
         {QStringLiteral("keys")},
         {QStringLiteral("openssl/bn.h"), coreNames, QStringLiteral("openssl/ec.h"),
          QStringLiteral("openssl/params.h")}},
        {"raw_key",
         {QStringLiteral("keygen")},
         {coreNames, QStringLiteral("openssl/ec.h"), QStringLiteral("openssl/obj_mac.h"),
          QStringLiteral("openssl/objects.h")}},
        {"encode_key", {QStringLiteral("keys")}, {}},
        {"pem", {QStringLiteral("keys")}, {}},
        {"details", {QStringLiteral("keys")}, {QStringLiteral("openssl/bio.h")}},
        {"verified", {}, {}},
        {"rsasve", {}, {}},
        {"jwk",
         {QStringLiteral("base64"), QStringLiteral("keys"), QStringLiteral("key_raw")},
         {coreNames, QStringLiteral("map"), QStringLiteral("string")}},
        {"pkcs12",
         {QStringLiteral("legacy"), QStringLiteral("keys")},
         {QStringLiteral("openssl/pkcs12.h"), QStringLiteral("openssl/x509.h"), QStringLiteral("string")}},
        {"unsupported", {}, {}},
    };
    QList<CodeHelper> helpers;
    for (const Row &row : rows)
        helpers.append(makeHelper(row));
    return helpers;
}

} // namespace

const QList<CodeHelper> &codeHelpers()
{
    static const QList<CodeHelper> table = buildHelpers();
    return table;
}

QStringList pythonImportsFor(const CodeHelper &helper)
{
    const QString &key = helper.name;
    if (key == QLatin1String("keys"))
        return {QStringLiteral("import base64"),
                QStringLiteral("from cryptography.hazmat.primitives import serialization")};
    if (key == QLatin1String("base64"))
        return {QStringLiteral("import base64")};
    if (key == QLatin1String("verified"))
        return {QStringLiteral("from cryptography.exceptions import InvalidSignature")};
    if (key == QLatin1String("rsasve"))
        return {QStringLiteral("import os")};
    if (key == QLatin1String("jwk")) {
        return {QStringLiteral("import base64"), QStringLiteral("import json"),
                QStringLiteral(
                    "from cryptography.hazmat.primitives.asymmetric import ec, ed25519, ed448, rsa, x25519, "
                    "x448")};
    }
    if (key == QLatin1String("pkcs12")) {
        return {QStringLiteral("from cryptography import x509"),
                QStringLiteral("from cryptography.hazmat.primitives.serialization import pkcs12")};
    }
    return {};
}

QSet<QString> withDependencies(QSet<QString> keys)
{
    // The table lists every entry after those it needs, but a pass may still meet a key
    // that a later entry added, so passes repeat until nothing changes.
    for (bool added = true; added;) {
        added = false;
        for (const CodeHelper &helper : codeHelpers()) {
            if (!keys.contains(helper.name))
                continue;
            for (const QString &dependency : helper.dependsOn) {
                if (!keys.contains(dependency)) {
                    keys.insert(dependency);
                    added = true;
                }
            }
        }
    }
    return keys;
}
