#include "CodeGenerator.h"

#include "CodeHelpers.h"
#include "ProgramSkeleton.h"
#include "elements/code/LongPieces.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "graph/GraphScene.h"
#include "graph/NodeItem.h"
#include "graph/WireItem.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <algorithm>
#include <set>

using graph::NodeItem;
using graph::PortType;

namespace {

struct Source
{
    NodeItem *item = nullptr;
    int index = -1;
};

// What the generator knows of one element while it works.
struct NodeInfo
{
    NodeItem *item = nullptr;
    QStringList outputs;
    QList<Source> sources; // one per input port
};

QList<NodeInfo> gatherWiring(const graph::GraphScene &scene)
{
    QList<NodeInfo> infos;
    for (NodeItem *item : scene.nodes()) {
        NodeInfo info {item, {}, {}};
        const int inputs = int(item->model()->portCount(PortType::In));
        for (int port = 0; port < inputs; ++port) {
            const graph::WireItem *wire = scene.wireInto(item, port);
            info.sources.append(wire ? Source {wire->from(), wire->outIndex()} : Source {});
        }
        infos.append(info);
    }
    return infos;
}

// Every element after the elements that feed it; otherwise the canvas read like a page. At
// each step the first element in page order whose sources are all placed is taken, or, should
// none be ready, the first one left.
QList<NodeInfo> order(QList<NodeInfo> remaining)
{
    std::stable_sort(remaining.begin(), remaining.end(), [](const NodeInfo &a, const NodeInfo &b) {
        const QPointF p = a.item->pos();
        const QPointF q = b.item->pos();
        return p.y() < q.y() || (p.y() == q.y() && p.x() < q.x());
    });
    // Per element, in page order: the number of its fed inputs whose source is not placed
    // yet, and the inputs that each element feeds.
    QHash<const NodeItem *, int> position;
    position.reserve(remaining.size());
    for (qsizetype i = 0; i < remaining.size(); ++i)
        position.insert(remaining[i].item, int(i));
    QList<int> unplacedSources(remaining.size(), 0);
    QList<QList<int>> feeds(remaining.size());
    for (qsizetype i = 0; i < remaining.size(); ++i) {
        for (const Source &source : std::as_const(remaining[i].sources)) {
            if (!source.item)
                continue;
            ++unplacedSources[i];
            const auto found = position.constFind(source.item);
            if (found != position.cend())
                feeds[*found].append(int(i));
        }
    }
    std::set<int> ready;
    std::set<int> left;
    for (int i = 0; i < int(remaining.size()); ++i) {
        left.insert(left.end(), i);
        if (unplacedSources[i] == 0)
            ready.insert(i);
    }
    QList<NodeInfo> ordered;
    ordered.reserve(remaining.size());
    while (!left.empty()) {
        const int chosen = ready.empty() ? *left.begin() : *ready.begin();
        ready.erase(chosen);
        left.erase(chosen);
        ordered.append(remaining[chosen]);
        for (int fed : std::as_const(feeds[chosen])) {
            if (--unplacedSources[fed] == 0 && left.count(fed))
                ready.insert(fed);
        }
    }
    return ordered;
}

// Assigns the variables in program order. A name N is only taken while N_tag is free as
// well, and both are then used: statements may define N_tag next to N (the Decrypt tag).
void assignNames(QList<NodeInfo> &elements)
{
    QSet<QString> used = reservedNames();
    const QString tag = QStringLiteral("_tag");
    // Names only ever become taken, so the search for a candidate's next suffix goes on from
    // where the last one for it ended: many elements of one type cost no more than one each.
    QHash<QString, int> nextSuffix;
    for (NodeInfo &info : elements) {
        const graph::NodeModel *model = info.item->model();
        const QString base = sanitizeIdentifier(model->caption());
        const int count = int(model->portCount(PortType::Out));
        for (int port = 0; port < count; ++port) {
            const QString candidate = count == 1
                ? base
                : base + QLatin1Char('_') + sanitizeIdentifier(model->portLabel(PortType::Out, port));
            QString name = candidate;
            if (used.contains(name) || used.contains(name + tag)) {
                int &suffix = nextSuffix[candidate];
                suffix = std::max(suffix, 2);
                for (;; ++suffix) {
                    name = candidate + QLatin1Char('_') + QString::number(suffix);
                    if (!used.contains(name) && !used.contains(name + tag))
                        break;
                }
                ++suffix;
            }
            used << name << name + tag;
            info.outputs.append(name);
        }
    }
}

struct Collected
{
    QStringList statements;
    QSet<QString> helpers;
    QSet<QString> imports;
};

ElementCode writeElement(const NodeInfo &info, const QHash<const NodeItem *, const NodeInfo *> &byItem,
                         const QSet<const NodeItem *> &emitted, CodeLanguage language, Collected &collected)
{
    graph::NodeModel *model = info.item->model();
    const QString prefix = language == Cpp ? QStringLiteral("// ") : QStringLiteral("# ");
    const QString caption = commentText(model->caption());
    ElementCode code {info.item, {}, info.outputs, {}, false};

    CodeWriter writer;
    writer.language = language;
    writer.outputs = info.outputs;
    QString skip;
    for (int port = 0; port < info.sources.size(); ++port) {
        const Source &source = info.sources.at(port);
        const bool fed = source.item && emitted.contains(source.item);
        const QString variable = fed ? byItem.value(source.item)->outputs.value(source.index) : QString();
        writer.inputs.append(variable);
        if (!variable.isEmpty() || model->isInputOptional(port) || !skip.isEmpty())
            continue;
        const QString portCaption = commentText(model->portLabel(PortType::In, port));
        if (!source.item)
            skip = fillTemplate(u"%1: skipped, input \"%2\" is not connected", {caption, portCaption});
        else if (!fed)
            skip = fillTemplate(u"%1: skipped, the element feeding input \"%2\" has no code",
                                {caption, portCaption});
        else
            skip = fillTemplate(u"%1: skipped, input \"%2\" has no variable", {caption, portCaption});
    }
    code.inputs = writer.inputs;
    if (!skip.isEmpty()) {
        code.lines << prefix + skip << QString();
        return code;
    }

    auto *crypto = qobject_cast<CryptoModel *>(model);
    const bool hooked = crypto && crypto->spec.codegen;
    if (crypto && crypto->refusedByLimit())
        // A bound of the app's own, not of the libraries: the program stops where the app does.
        writeFailure(writer, crypto->statusMessage());
    else if (hooked)
        crypto->spec.codegen(*crypto, writer);
    // Without statements nothing defines the outputs, so nothing may read them.
    code.emitted = hooked && !writer.lines.isEmpty();
    QString head = prefix + caption;
    if (const QString note = model->description(); !note.isEmpty())
        head += QStringLiteral(": ") + commentText(note);
    code.lines << head;
    if (!hooked)
        code.lines << prefix + fillTemplate(u"%1: no code template", {caption});
    else if (!code.emitted)
        code.lines << prefix + fillTemplate(u"%1: no code for its current settings", {caption});
    code.lines << writer.lines << QString();
    if (code.emitted) {
        collected.helpers.unite(writer.helpers);
        collected.imports.unite(writer.imports);
    }
    return code;
}

using Pkcs8InfoPtr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, OsslDeleter<PKCS8_PRIV_KEY_INFO_free>>;
using PublicKeyInfoPtr = std::unique_ptr<X509_PUBKEY, OsslDeleter<X509_PUBKEY_free>>;

// What a key value says of its type without being loaded: the object identifier of its algorithm.
struct KeyIdentity
{
    QByteArray algorithm; // dotted; empty when the value is no PKCS #8 or SubjectPublicKeyInfo key
    bool seedOnly = false; // a private key that holds the seed alone (ML-KEM, ML-DSA)
};

QByteArray dotted(const ASN1_OBJECT *object)
{
    char text[96] = {};
    return object && OBJ_obj2txt(text, sizeof text, object, 1) > 0 ? QByteArray(text) : QByteArray();
}

KeyIdentity identifyDer(const QByteArray &der)
{
    KeyIdentity identity;
    const X509_ALGOR *algorithm = nullptr;
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    const Pkcs8InfoPtr info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &data, long(der.size())));
    data = reinterpret_cast<const unsigned char *>(der.constData());
    const PublicKeyInfoPtr publicInfo(info ? nullptr : d2i_X509_PUBKEY(nullptr, &data, long(der.size())));
    const unsigned char *privateKey = nullptr;
    int privateKeySize = 0;
    if (info)
        PKCS8_pkey_get0(nullptr, &privateKey, &privateKeySize, &algorithm, info.get());
    else if (publicInfo)
        X509_PUBKEY_get0_param(nullptr, nullptr, nullptr, const_cast<X509_ALGOR **>(&algorithm),
                               publicInfo.get());
    ERR_clear_error();
    if (!algorithm)
        return identity;
    const ASN1_OBJECT *object = nullptr;
    X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
    identity.algorithm = dotted(object);
    // FIPS 203 and FIPS 204 keys in PKCS #8 are a choice whose [0] form is the seed alone.
    identity.seedOnly = privateKeySize > 0 && privateKey[0] == 0x80;
    return identity;
}

// A PEM text is read block by block, as the elements read keys: attribute lines, blank lines or a
// parameters block may come first.
KeyIdentity identify(const QByteArray &value)
{
    static const QByteArray begin("-----BEGIN ");
    for (qsizetype start = value.indexOf(begin); start >= 0; start = value.indexOf(begin, start + 1)) {
        const qsizetype body = value.indexOf('\n', start) + 1;
        const qsizetype end = value.indexOf("-----END", body);
        if (body <= 0 || end < 0)
            break;
        const KeyIdentity identity = identifyDer(QByteArray::fromBase64(value.mid(body, end - body)));
        if (!identity.algorithm.isEmpty())
            return identity;
    }
    return identifyDer(value);
}

// The keys a Python program handles beyond what the 'cryptography' package reads by itself.
struct PythonKeyNeeds
{
    bool mlKeys = false; // ML-KEM and ML-DSA keys: OpenSSL's private keys are rebuilt from their seed
    // Seed-only ML-KEM and ML-DSA private keys, which OpenSSL writes with the expanded key.
    bool mlSeeds = false;
    // ML-KEM or ML-DSA keys before the first element that stops the program whatever its input:
    // an older package would fail on them in its own words, or not at all where the code passes
    // them through without naming their classes.
    bool mlKeysReached = false;
};

// An element with a stop that no input avoids: no statement after it runs.
bool stopsUnconditionally(const ElementCode &element)
{
    static const QRegularExpression stop(QStringLiteral(R"(^(?:[\w, ]+ = )?unsupported\()"));
    return std::any_of(element.lines.cbegin(), element.lines.cend(),
                       [](const QString &line) { return stop.match(line).hasMatch(); });
}

PythonKeyNeeds pythonKeyNeeds(const QList<ElementCode> &elements)
{
    // FIPS 203 and FIPS 204 (2.16.840.1.101.3.4.4.1 to .3, 2.16.840.1.101.3.4.3.17 to .19).
    static const QSet<QByteArray> mlAlgorithms {"2.16.840.1.101.3.4.4.1",  "2.16.840.1.101.3.4.4.2",
                                                "2.16.840.1.101.3.4.4.3",  "2.16.840.1.101.3.4.3.17",
                                                "2.16.840.1.101.3.4.3.18", "2.16.840.1.101.3.4.3.19"};
    PythonKeyNeeds needs;
    bool stopped = false;
    for (const ElementCode &element : elements) {
        const graph::NodeModel *model = element.item->model();
        stopped = stopped || (element.emitted && stopsUnconditionally(element));
        for (int port = 0; element.emitted && port < int(model->portCount(PortType::Out)); ++port) {
            const graph::PortValue value = model->output(port);
            if (!value)
                continue;
            const KeyIdentity key = identify(*value);
            // No release holds ML-KEM-512: the program stops at it as unsupported on every one.
            const bool held
                = mlAlgorithms.contains(key.algorithm) && key.algorithm != "2.16.840.1.101.3.4.4.1";
            needs.mlKeys = needs.mlKeys || held;
            needs.mlKeysReached = needs.mlKeysReached || (!stopped && held);
            needs.mlSeeds = needs.mlSeeds || (key.seedOnly && mlAlgorithms.contains(key.algorithm));
        }
    }
    return needs;
}

// What a C++ program uses that OpenSSL 3.0 and 3.1 lack: the newest release it needs and
// the algorithms that need one, newest first ("3.5 or newer for ML-DSA, 3.2 or newer for
// AES-GCM-SIV"); empty when 3.0 has it all.
QString openSslRequirement(const QList<ElementCode> &elements, const QString &statements)
{
    struct Need
    {
        int minor;
        const char *pattern; // on the statements, algorithm names included
        const char *what;
    };
    static constexpr Need needs[] = {
        // OpenSSL CHANGES, 3.4 to 3.5.0: ML-KEM (FIPS 203), ML-DSA (FIPS 204), SLH-DSA (FIPS 205)
        {5, R"(ML-KEM)", "ML-KEM"},
        {5, R"(ML-DSA)", "ML-DSA"},
        {5, R"(SLH-DSA)", "SLH-DSA"},
        // OpenSSL CHANGES, 3.1 to 3.2.0: AES-GCM-SIV, Argon2, HPKE DHKEM, SHA256/192; Keccak
        // (OpenSSL 3.0 lists KECCAK-KMAC only)
        {2, R"(GCM-SIV)", "AES-GCM-SIV"},
        {2, R"(ARGON2)", "Argon2"},
        {2, R"(DHKEM)", "DHKEM"},
        {2, R"(SHA2-256/192)", "SHA-256/192"},
        {2, R"(KECCAK-(?!KMAC))", "Keccak"},
        // OpenSSL CHANGES, 3.1 to 3.2.0: SM4-XTS
        {2, R"(SM4-XTS)", "SM4-XTS"},
        // OpenSSL 3.0's EVP_CIPHER-SM4(7) lists neither; both providers came after its branch
        // (commit c2ee608, "providers: Add SM4 GCM implementation", RFC 8998)
        {1, R"(SM4-(?:GCM|CCM))", "SM4-GCM and SM4-CCM"},
    };
    // Keys say their type in their value only: FIPS 203, 204 and 205 object identifiers.
    QString names = statements;
    for (const ElementCode &element : elements) {
        const graph::NodeModel *model = element.item->model();
        for (int port = 0; element.emitted && port < int(model->portCount(PortType::Out)); ++port) {
            const graph::PortValue value = model->output(port);
            const QByteArray algorithm = value ? identify(*value).algorithm : QByteArray();
            static const QByteArray kem = "2.16.840.1.101.3.4.4.";
            static const QByteArray signature = "2.16.840.1.101.3.4.3.";
            const int set = algorithm.mid(algorithm.lastIndexOf('.') + 1).toInt();
            if (algorithm.startsWith(kem) && set >= 1 && set <= 3)
                names += QStringLiteral("\nML-KEM");
            else if (algorithm.startsWith(signature) && set >= 17 && set <= 19)
                names += QStringLiteral("\nML-DSA");
            else if (algorithm.startsWith(signature) && set >= 20 && set <= 31)
                names += QStringLiteral("\nSLH-DSA");
        }
    }
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> list;
        for (const Need &need : needs)
            list << QRegularExpression(QLatin1String(need.pattern),
                                       QRegularExpression::CaseInsensitiveOption);
        return list;
    }();
    QList<bool> found(patterns.size(), false);
    const auto search = [&](QStringView text) {
        for (qsizetype i = 0; i < patterns.size(); ++i)
            found[i] = found[i] || patterns.at(i).matchView(text).hasMatch();
    };
    search(names);
    // Long literals and notes stand in the statements by their stand-ins: the words are looked
    // for in them as they are. Written out, they differ only where a character becomes an escape
    // that starts with a backslash, or a sign of its own; no word here holds either.
    LongPieces::searchCollected(search);
    QMap<int, QStringList> byRelease;
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        if (found.at(i))
            byRelease[needs[i].minor] << QLatin1String(needs[i].what);
    }
    QStringList parts;
    for (auto it = byRelease.cbegin(); it != byRelease.cend(); ++it)
        parts.prepend(
            QStringLiteral("3.%1 or newer for %2").arg(QString::number(it.key()), it.value().join(u", ")));
    return parts.join(u", ");
}

} // namespace

GeneratedProgram generateProgram(const graph::GraphScene &scene, CodeLanguage language)
{
    QList<NodeInfo> elements = order(gatherWiring(scene));
    assignNames(elements);
    QHash<const NodeItem *, const NodeInfo *> byItem;
    for (const NodeInfo &info : std::as_const(elements))
        byItem.insert(info.item, &info);

    GeneratedProgram program;
    Collected collected;
    QSet<const NodeItem *> emitted;
    for (const NodeInfo &info : std::as_const(elements)) {
        ElementCode code = writeElement(info, byItem, emitted, language, collected);
        if (code.emitted)
            emitted.insert(info.item);
        collected.statements << code.lines;
        program.elements.append(std::move(code));
    }
    if (collected.statements.isEmpty()) {
        collected.statements << (language == Cpp ? QStringLiteral("// ") : QStringLiteral("# "))
                + QStringLiteral("Drag elements onto the canvas to generate code");
    }

    if (language == Python) {
        const PythonKeyNeeds needs = pythonKeyNeeds(program.elements);
        if (needs.mlKeysReached)
            program.package = mlKeysRelease();
        if (needs.mlSeeds)
            collected.helpers.insert(QStringLiteral("ml_seed_keys"));
        // Public ML keys too: a public key's loader falls back on the private key's.
        if (needs.mlKeys)
            collected.helpers.insert(QStringLiteral("ml_keys"));
    } else {
        program.requirement
            = openSslRequirement(program.elements, collected.statements.join(QLatin1Char('\n')));
    }
    program.helperKeys = collected.helpers;
    program.imports = collected.imports;
    program.text = assembleStatements(program, language, collected.statements);
    return program;
}

QString assembleStatements(const GeneratedProgram &program, CodeLanguage language,
                           const QStringList &statements)
{
    const HelperSelection helpers = selectHelpers(language, statements, program.helperKeys);
    return assembleProgram(language, statements, helpers.texts, helpers.includes,
                           program.imports + helpers.imports, program.requirement, program.package);
}

QString generateCode(const graph::GraphScene &scene, CodeLanguage language)
{
    return generateProgram(scene, language).text;
}

QString sanitizeIdentifier(const QString &text)
{
    static const QRegularExpression outside(QStringLiteral("[^a-z0-9]+"));
    static const QRegularExpression edges(QStringLiteral("^_+|_+$"));
    QString name = text.toLower();
    name.replace(outside, QStringLiteral("_"));
    name.remove(edges);
    if (name.isEmpty())
        return QStringLiteral("value");
    if (name.front().isDigit())
        name.prepend(QStringLiteral("n_"));
    return name;
}

const QSet<QString> &reservedNames()
{
    static const QSet<QString> names = [] {
        const char *const list[] = {
            // Defined by the program: preamble, helper functions and their inner helpers.
            "bytes", "owned", "check", "data_of", "str", "text", "from_hex", "to_hex", "main",
            "load_legacy_provider", "random_bytes", "base64_encode", "base64_decode", "concat", "xor_bytes",
            "boolean", "truthy", "equal", "compare_numbers", "slice", "digest", "cipher", "mac", "kdf",
            "load_key", "save_key", "has_private_key", "public_key_of", "generate_key", "signature_context",
            "sign", "verify", "derive", "encapsulate", "decapsulate", "set_rsa_padding", "pkey_encrypt",
            "pkey_decrypt", "pkcs1_decrypt", "bn_param", "bn_bytes", "raw_ec_key", "key_to_raw", "raw_to_key",
            "encode_key", "key_to_pem", "key_details", "base64url", "key_to_jwk", "pkcs12_export",
            "pkcs12_import", "unsupported", "verified", "describe_key", "private_der", "public_der",
            "load_private_key", "load_public_key", "der_items", "seed_key", "pem_to_der", "expanded_key",
            "rsasve_encapsulate", "rsasve_decapsulate", "key_type", "pkcs8_private_key", "sha256_192",
            "pem_text", "der_value", "kept_key", "kept_pkcs8", "spki_public_key", "refuse_unheld_key",
            "hmac_pbkdf2", "hmac_hkdf", "no_passphrase", "decode_key", "pem_blocks", "rsa_problem",
            "check_key", "expect_key", "key_candidates", "key_info", "read_private", "read_public",
            "read_key", "key_der", "ec_point", "cmac_cipher", "key_exchange", "raw_ec_key", "raw_plain_key",
            "pkcs12_work", "pkcs12_bags", "pkcs12_kdf", "pkcs12_decrypt", "pkcs8_der", "check_private_key",
            "pkcs7_unpad",
            // Imported by the Python program.
            "cryptography", "hashlib", "hmac", "os", "base64", "json", "hashes", "padding", "sympadding",
            "serialization", "ec", "rsa", "dh", "ed25519", "ed448", "x25519", "x448", "mlkem", "mldsa",
            "keywrap", "modes", "algorithms", "decrepit", "decrepit_modes", "cmac", "poly1305", "x509",
            "pkcs12", "sys",
            // Built in to Python and called by statements or helpers.
            "print", "len", "any", "int", "bytearray", "enumerate", "isinstance", "hasattr", "getattr",
            "type", "pow", "range",
            // Used inside main and the helpers, and C library macros a declaration would hit.
            "std", "e", "key", "errno", "stdin", "stdout", "stderr", "assert", "linux", "unix",
            // Keywords of both languages.
            "alignas", "alignof", "and", "and_eq", "as", "asm", "assert", "async", "auto", "await", "bitand",
            "bitor", "bool", "break", "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class",
            "compl", "concept", "const", "consteval", "constexpr", "constinit", "const_cast", "continue",
            "co_await", "co_return", "co_yield", "decltype", "def", "default", "del", "delete", "do",
            "double", "dynamic_cast", "elif", "else", "enum", "except", "explicit", "export", "extern",
            "false", "finally", "float", "for", "friend", "from", "global", "goto", "if", "import", "in",
            "inline", "is", "lambda", "long", "match", "mutable", "namespace", "new", "noexcept", "none",
            "nonlocal", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "pass", "private", "protected",
            "public", "raise", "register", "reinterpret_cast", "requires", "return", "short", "signed",
            "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "template", "this",
            "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned",
            "using", "virtual", "void", "volatile", "wchar_t", "while", "with", "xor", "xor_eq", "yield"};
        QSet<QString> set;
        for (const char *name : list)
            set.insert(QString::fromLatin1(name));
        return set;
    }();
    return names;
}
