#include "CodeHelpers.h"

#include "HelperTexts.h"

#include <QHash>

#include <algorithm>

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
        text = keyReadingHelperText(name);
    if (!*text.cpp && !*text.python)
        text = keyHelperText(name);
    if (!*text.cpp && !*text.python)
        text = keyFormatHelperText(name);
    if (!*text.cpp && !*text.python)
        text = pkcs12HelperText(name);
    CodeHelper helper {
        name, row.dependsOn, row.includes, QString::fromUtf8(text.cpp), QString::fromUtf8(text.python), {},
        {}};
    helper.cppPieces = splitHelperText(helper.cpp, Cpp);
    helper.pythonPieces = splitHelperText(helper.python, Python);
    const QStringList imports = pythonImportsFor(helper);
    for (HelperPiece &piece : helper.pythonPieces) {
        for (const QString &line : imports) {
            const QStringList bound = importedNames(line);
            if (std::any_of(bound.cbegin(), bound.cend(),
                            [&piece](const QString &n) { return piece.uses.contains(n); }))
                piece.imports.append(line);
        }
    }
    return helper;
}

QList<CodeHelper> buildHelpers()
{
    const QString coreNames = QStringLiteral("openssl/core_names.h");
    const QString keys = QStringLiteral("keys");
    const QString unsupported = QStringLiteral("unsupported");
    const Row rows[] = {
        {"preamble", {}, {}},
        {"unsupported", {}, {}},
        {"legacy", {}, {QStringLiteral("cstdlib"), QStringLiteral("openssl/provider.h")}},
        {"params", {}, {QStringLiteral("openssl/param_build.h")}},
        {"random", {}, {QStringLiteral("openssl/rand.h")}},
        {"base64", {}, {}},
        {"hex", {}, {}},
        {"concat", {}, {}},
        {"logic", {}, {QStringLiteral("openssl/crypto.h")}},
        {"xor", {}, {}},
        {"slice", {}, {}},
        {"digest", {}, {}},
        {"sha256_192", {}, {}},
        {"hmac_kdf", {}, {}},
        {"cipher", {}, {}},
        {"unpad", {}, {}},
        {"mac", {QStringLiteral("params")}, {}},
        {"kdf", {QStringLiteral("params")}, {QStringLiteral("openssl/kdf.h")}},
        {"keys",
         {unsupported},
         {QStringLiteral("openssl/bn.h"), QStringLiteral("openssl/decoder.h"),
          QStringLiteral("openssl/encoder.h")}},
        {"ml_seed_keys", {keys, unsupported}, {}},
        {"ml_keys", {keys}, {}},
        {"keygen", {QStringLiteral("params"), keys}, {}},
        {"sign", {keys}, {coreNames, QStringLiteral("openssl/rsa.h")}},
        {"derive", {keys}, {QStringLiteral("openssl/dh.h")}},
        {"kem", {keys}, {}},
        {"pkey_crypt", {keys}, {QStringLiteral("openssl/params.h"), QStringLiteral("openssl/rsa.h")}},
        {"key_raw",
         {keys, unsupported},
         {QStringLiteral("openssl/bn.h"), coreNames, QStringLiteral("openssl/ec.h"),
          QStringLiteral("openssl/params.h")}},
        {"raw_key",
         {QStringLiteral("keygen")},
         {coreNames, QStringLiteral("openssl/ec.h"), QStringLiteral("openssl/obj_mac.h"),
          QStringLiteral("openssl/objects.h")}},
        {"encode_key", {keys}, {}},
        {"pem", {keys}, {}},
        {"details", {keys}, {QStringLiteral("openssl/bio.h")}},
        {"verified", {}, {}},
        {"rsasve", {}, {}},
        {"jwk",
         {QStringLiteral("base64"), keys, QStringLiteral("key_raw")},
         {coreNames, QStringLiteral("map"), QStringLiteral("string")}},
        {"pkcs12",
         {QStringLiteral("legacy"), keys},
         {QStringLiteral("openssl/objects.h"), QStringLiteral("openssl/pkcs12.h"),
          QStringLiteral("openssl/x509.h"), QStringLiteral("string")}},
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
    const QString serialization = QStringLiteral("from cryptography.hazmat.primitives import serialization");
    const QString asymmetric = QStringLiteral("from cryptography.hazmat.primitives.asymmetric import ");
    const QString unsupportedAlgorithm
        = QStringLiteral("from cryptography.exceptions import UnsupportedAlgorithm");
    if (key == QLatin1String("keys"))
        return {QStringLiteral("import base64"), unsupportedAlgorithm, serialization,
                asymmetric + QStringLiteral("ec")};
    if (key == QLatin1String("ml_keys"))
        return {unsupportedAlgorithm, serialization, asymmetric + QStringLiteral("mldsa"),
                asymmetric + QStringLiteral("mlkem")};
    if (key == QLatin1String("base64"))
        return {QStringLiteral("import base64")};
    if (key == QLatin1String("sha256_192"))
        return {QStringLiteral("import hashlib")};
    if (key == QLatin1String("hmac_kdf"))
        return {QStringLiteral("import hmac")};
    if (key == QLatin1String("key_raw"))
        return {serialization};
    if (key == QLatin1String("raw_key"))
        return {asymmetric + QStringLiteral("ec")};
    if (key == QLatin1String("encode_key"))
        return {serialization, asymmetric + QStringLiteral("dsa")};
    if (key == QLatin1String("verified"))
        return {QStringLiteral("from cryptography.exceptions import InvalidSignature")};
    if (key == QLatin1String("unpad"))
        return {QStringLiteral("from cryptography.hazmat.primitives import padding as sympadding")};
    if (key == QLatin1String("pkey_crypt"))
        return {asymmetric + QStringLiteral("padding")};
    if (key == QLatin1String("rsasve"))
        return {QStringLiteral("import os")};
    if (key == QLatin1String("jwk")) {
        QStringList lines {QStringLiteral("import base64"), QStringLiteral("import json")};
        for (const char *module : {"ec", "ed25519", "ed448", "rsa", "x25519", "x448"})
            lines << asymmetric + QLatin1String(module);
        return lines;
    }
    if (key == QLatin1String("pkcs12")) {
        return {
            QStringLiteral("import hashlib"),
            QStringLiteral("import hmac"),
            QStringLiteral("from cryptography import x509"),
            unsupportedAlgorithm,
            QStringLiteral("from cryptography.hazmat.decrepit.ciphers.algorithms import TripleDES"),
            QStringLiteral("from cryptography.hazmat.primitives import padding as sympadding"),
            serialization,
            QStringLiteral("from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes"),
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

HelperSelection selectHelpers(CodeLanguage language, const QStringList &statements, QSet<QString> keys)
{
    if (language == Cpp)
        keys.insert(QStringLiteral("preamble"));
    keys = withDependencies(keys);

    struct Candidate
    {
        const CodeHelper *helper;
        const HelperPiece *piece;
    };
    QList<Candidate> candidates;
    QHash<QString, qsizetype> byName;
    for (const CodeHelper &helper : codeHelpers()) {
        if (!keys.contains(helper.name))
            continue;
        for (const HelperPiece &piece : language == Cpp ? helper.cppPieces : helper.pythonPieces) {
            // A replacement takes the place of the piece it replaces.
            if (const auto earlier = byName.constFind(piece.name); earlier != byName.constEnd()) {
                candidates[*earlier] = {&helper, &piece};
                continue;
            }
            byName.insert(piece.name, candidates.size());
            candidates.append({&helper, &piece});
        }
    }

    // Every piece a statement calls, and every piece those call in turn.
    QSet<qsizetype> chosen;
    QStringList pending = mentionedNames(statements.join(QLatin1Char('\n')), language).values();
    while (!pending.isEmpty()) {
        const auto found = byName.constFind(pending.takeLast());
        if (found == byName.constEnd() || chosen.contains(*found))
            continue;
        chosen.insert(*found);
        pending.append(candidates.at(*found).piece->uses.values());
    }

    HelperSelection selection;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (!chosen.contains(i))
            continue;
        const Candidate &candidate = candidates.at(i);
        selection.texts.append(candidate.piece->text);
        if (language == Cpp) {
            const QStringList &includes = candidate.helper->includes;
            selection.includes.unite(QSet<QString>(includes.cbegin(), includes.cend()));
        } else {
            const QStringList &imports = candidate.piece->imports;
            selection.imports.unite(QSet<QString>(imports.cbegin(), imports.cend()));
        }
    }
    return selection;
}
