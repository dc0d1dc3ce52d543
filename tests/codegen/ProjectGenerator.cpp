/*
 * Builds random graphs of elements, wired as a user might wire them, along with a text account of
 * each. The constructor creates every registered type once and notes its ports and key family;
 * next then gives a fresh scene to a Builder, which adds recipes until its budget is spent and
 * finally attaches result elements. Recipes fill inputs by port label, with keys from the pool,
 * random data or outputs already in the scene. All draws come from one seeded generator that
 * carries on between projects, so a project depends on the seed and on the projects made before
 * it, and one extra draw changes everything after it.
 */
#include "ProjectGenerator.h"

#include "elements/catalogue/PublicKey.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "graph/GraphScene.h"
#include "graph/ModelRegistry.h"
#include "graph/NodeItem.h"
#include "graph/WireItem.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

using graph::NodeItem;
using graph::PortType;

// What the catalogue offers, read once so that Builder need not create models to ask. Entry i of
// `inputs` and of `optional` describe the same port.
struct ProjectGenerator::Survey
{
    struct Type
    {
        QString category;
        QStringList inputs;
        QList<bool> optional;
        QStringList outputs;
        // Empty outside the public-key families; that is how the constructor tells keyOperations
        // from the other operations.
        QStringList keyTypes; // public-key elements: the OpenSSL key types they take
        QString keyPair; // their family's key pair element
    };
    QMap<QString, Type> types;
    QStringList operations; // every type with inputs and outputs
    QStringList keyOperations; // those of the public-key families
    // Kept out of `operations`, as they are added through Builder::keyPair, which reuses them.
    QStringList keyPairs;
};

namespace {

using Survey = ProjectGenerator::Survey;

// An output port, as the source of a wire. The scene's node is only pointed to.
struct Out
{
    NodeItem *node = nullptr;
    int port = 0;
};

// Values a user types: empty, plain, UTF-8 beyond Latin-1, quotes and escapes, line breaks,
// and texts that other elements would read as hex or Base64.
const QStringList texts {QString(),
                         QStringLiteral("Hello"),
                         QStringLiteral("message"),
                         QStringLiteral("The quick brown fox jumps over the lazy dog"),
                         QStringLiteral("héllo wörld ✓ 日本語 🔑"),
                         QStringLiteral("quote \" backslash \\ tab\t percent %1 %s"),
                         QStringLiteral("line one\nline two\r\n"),
                         QStringLiteral("00ff10a5"),
                         QStringLiteral("AAECAwQFBgcICQ=="),
                         QString(300, QLatin1Char('a'))};
// Several values sit on and beside 16, 32 and 64, so that lengths an element accepts and lengths
// it refuses both turn up; 0 gives empty input.
const QList<int> byteLengths {0, 1, 4, 8, 12, 15, 16, 17, 24, 32, 33, 48, 56, 64, 65, 100, 128, 256};

// Spin values that keep a run quick, by option key; the widget's own bounds still apply.
const QMap<QString, QList<int>> cheapSpins {
    {QStringLiteral("iter"), {1, 2, 3, 1000}},
    {QStringLiteral("log2n"), {1, 2, 4, 8, 10}},
    {QStringLiteral("r"), {1, 2, 8}},
    {QStringLiteral("p"), {1, 2}},
    {QStringLiteral("lanes"), {1, 2, 4}},
    {QStringLiteral("memory"), {8, 16, 64, 1024}},
    {QStringLiteral("length"), {-1, 0, 1, 4, 16, 20, 32, 64, 100}},
    {QStringLiteral("offset"), {0, 1, 4, 16, 40}},
    {QStringLiteral("size"), {0, 4, 8, 16, 32, 64, 100}},
    {QStringLiteral("taglen"), {4, 8, 12, 13, 14, 15, 16}},
};

// Key pair variants slow enough to spoil a run: 4096-bit RSA and the small SLH-DSA sets.
bool slowVariant(const QString &label)
{
    // For example "SLH-DSA-SHA2-128s" is slow by its last letter, while "SLH-DSA-SHA2-128f" is
    // not.
    return label == QLatin1String("RSA 4096")
        || (label.startsWith(QLatin1String("SLH-DSA")) && label.endsWith('s'));
}

// Fills one scene. It keeps references to the scene, the generator, the pool and the survey, so
// all four must outlive it.
class Builder
{
public:
    Builder(graph::GraphScene &into, std::mt19937_64 &draw, const KeyPool &keys, const Survey &catalogue)
        : scene(into)
        , random(draw)
        , pool(keys)
        , survey(catalogue)
    { }

    void build(int target);
    QStringList story;

private:
    // Both ends are included.
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; }
    // The list must not be empty. The result refers into the list, so a pick from a temporary list
    // has to be copied within the same statement.
    template<class T> const T &pick(const QList<T> &list)
    {
        return list.at(uniform(0, int(list.size()) - 1));
    }

    NodeItem *add(const QString &type, QJsonObject options = {});
    void wire(Out from, NodeItem *to, int port);
    void randomOptions(NodeItem *node, const QJsonObject &fixed);
    NodeItem *operation(const QString &type, const QMap<int, Out> &given = {});
    Out input(NodeItem *node, int port);
    Out data(int length = -1);
    Out hexSource(const QByteArray &bytes);
    Out textSource(const QString &text);
    const PoolKey &poolKey(const QStringList &types);
    Out key(const QStringList &types, bool privateKey);
    Out deliver(const PoolKey &key, bool privateKey);
    Out keyPair(const QStringList &types, bool privateKey);
    Out bundle();
    void recipe();
    void displays();

    graph::GraphScene &scene;
    std::mt19937_64 &random;
    const KeyPool &pool;
    const Survey &survey;
    // In order of adding; the index is the number after "#" in the story. Result elements are not
    // in it.
    QList<NodeItem *> made;
    QList<Out> values; // every output so far, for DAGs
    // Elements still to add. It may drop below zero, because a recipe once begun is completed.
    int budget = 0;
    // The key pair element last drawn per family, so that both halves of one key meet.
    QMap<QString, NodeItem *> pairs;
};

// Options in `fixed` win over random ones. The story records what the model holds afterwards, not
// what was asked for.
NodeItem *Builder::add(const QString &type, QJsonObject fixed)
{
    NodeItem *node = scene.addNode(type, QPointF(0, 240.0 * made.size()));
    made << node;
    --budget;
    randomOptions(node, fixed);
    auto *model = qobject_cast<CryptoModel *>(node->model());
    QStringList shown;
    const QJsonObject options = model->optionValues(120);
    // A JSON document needs an object or array at its top, so the value is wrapped and then cut
    // out again: {"v":16} loses its first five characters and its last one, leaving 16.
    for (auto it = options.constBegin(); it != options.constEnd(); ++it)
        shown << it.key() + QLatin1Char('=')
                + QString::fromUtf8(QJsonDocument(QJsonObject {{"v", *it}}).toJson(QJsonDocument::Compact))
                      .mid(5)
                      .chopped(1);
    // The three texts go into one arg call, which replaces in a single pass; chained calls would
    // also fill a "%1" that occurs inside an option's value.
    story << QStringLiteral("#%1 %2 {%3}").arg(QString::number(made.size() - 1), type, shown.join(u", "));
    // The outputs become available before the node's own inputs are wired, so data may offer a
    // node its own output or one that depends on it; wire then leaves that input open.
    for (int port = 0; port < int(model->portCount(PortType::Out)); ++port)
        values << Out {node, port};
    return node;
}

// A refused connection is not an error: the input stays unconnected and the story has no line for
// it, so callers can't assume that a wire exists.
void Builder::wire(Out from, NodeItem *to, int port)
{
    if (!scene.connectPorts(from.node, from.port, to, port))
        return; // it would close a cycle
    story << QStringLiteral("   #%1.%2 -> #%3.%4")
                 .arg(QString::number(made.indexOf(from.node)), QString::number(from.port),
                      QString::number(made.indexOf(to)), QString::number(port));
}

// Works in two passes, because what a number may be can depend on the other options: choices,
// switches and texts are applied first, then the numbers are checked against the model in that
// state.
void Builder::randomOptions(NodeItem *node, const QJsonObject &fixed)
{
    auto *model = qobject_cast<CryptoModel *>(node->model());
    const QJsonObject current = model->optionValues(1 << 20);
    QJsonObject first;
    QStringList spins;
    for (auto it = current.constBegin(); it != current.constEnd(); ++it) {
        // The order of the tests decides: a fixed value first, then numbers put off to the second
        // pass, then choices, which keep their current value in at least 40% of cases. Passwords
        // are mostly the same word, so two elements that each draw one agree in about 65% of cases
        // (0.8 × 0.8 plus the rarer matches). An option that fits no branch is left out.
        if (fixed.contains(it.key()))
            first.insert(it.key(), fixed.value(it.key()));
        else if (!model->optionBounds(it.key()).isEmpty())
            spins << it.key();
        else if (const QStringList choices = model->optionChoices(it.key()); !choices.isEmpty())
            first.insert(it.key(), chance(0.4) ? it.value() : QJsonValue(pick(choices)));
        else if (it->isBool())
            first.insert(it.key(), chance(0.5));
        else if (it.key() == QLatin1String("password"))
            first.insert(it.key(),
                         chance(0.8) ? QStringLiteral("mosswelk")
                                     : pick(QStringList {"", "pässwört", "legacy"}));
        else if (it.key() == QLatin1String("name"))
            first.insert(it.key(), pick(QStringList {"key", "", "ünïcode \"name\""}));
    }
    model->restore(QJsonObject {{"name", model->name()}, {"options", first}});
    // Starts from the first pass, so that the second restore passes the choices on again along
    // with the numbers.
    QJsonObject second = first;
    for (const QString &key : std::as_const(spins)) {
        if (fixed.contains(key)) {
            second.insert(key, fixed.value(key));
            continue;
        }
        const QList<int> bounds = model->optionBounds(key);
        // Keys without a list of quick values try their minimum, the one above it, 16 and 32.
        // Values the model does not allow are dropped, and with none left, or in 30% of cases, the
        // number is not set here.
        QList<int> candidates;
        for (const int value : cheapSpins.value(key, {bounds.first(), bounds.first() + 1, 16, 32}))
            if (model->optionAllows(key, value))
                candidates << value;
        if (!candidates.isEmpty() && chance(0.7))
            second.insert(key, pick(candidates));
    }
    model->restore(QJsonObject {{"name", model->name()}, {"options", second}});
}

Out Builder::hexSource(const QByteArray &bytes)
{
    NodeItem *node = add(QStringLiteral("HexSource"), {{"hexdata", QString::fromLatin1(bytes.toHex())}});
    return {node, 0};
}

Out Builder::textSource(const QString &text)
{
    return {add(QStringLiteral("Text Source"), {{"text", text}}), 0};
}

// Takes one draw per byte and keeps its low eight bits, so the length also decides how far the
// generator moves on.
QByteArray randomBytes(std::mt19937_64 &random, int length)
{
    QByteArray bytes(length, '\0');
    for (char &c : bytes)
        c = char(random() & 0xff);
    return bytes;
}

// A length of -1 means no wish. A wish is met only mostly: for 16, 15% of calls reuse an earlier
// output once there is one, and 80% of the rest make 16 bytes; what remains falls through to data
// of any kind.
Out Builder::data(int length)
{
    if (!values.isEmpty() && chance(0.15))
        return pick(values);
    // Random Bytes is asked for at least 1 byte, so a wish for 0 yields empty data only through
    // the hex source.
    if (length >= 0 && chance(0.8))
        return chance(0.85) ? hexSource(randomBytes(random, length))
                            : Out {add(QStringLiteral("Random Bytes"), {{"length", std::max(length, 1)}}), 0};
    // Of ten values, 0 to 3 give text, 4 to 7 hex, 8 Random Bytes and 9 the output of a new
    // operation.
    const int kind = uniform(0, 9);
    if (kind < 4)
        return textSource(pick(texts));
    // One time in twenty the hex text is "abc", whose odd number of digits cannot form whole
    // bytes, to reach the error path.
    if (kind < 8)
        return chance(0.05) ? Out {add(QStringLiteral("HexSource"), {{"hexdata", QStringLiteral("abc")}}), 0}
                            : hexSource(randomBytes(random, pick(byteLengths)));
    // Also ends the recursion: operation asks input, which may come back here, but each round adds
    // an element and lowers the budget until this branch is taken.
    if (kind < 9 || budget < 2)
        return Out {add(QStringLiteral("Random Bytes")), 0};
    // Another element's output: a chain.
    return Out {operation(pick(survey.operations)), 0};
}

// Gives a key of the wanted types in 70% of cases and otherwise one of another type, so that
// mismatches are tried too. An empty list of types matches nothing and therefore means any key.
// The pool must hold a key outside the wanted types, or there would be nothing to pick from.
const PoolKey &Builder::poolKey(const QStringList &types)
{
    QList<const PoolKey *> own;
    QList<const PoolKey *> others;
    for (const PoolKey &key : pool.keys())
        (types.contains(key.type) ? own : others) << &key;
    return *(own.isEmpty() || chance(0.3) ? pick(others) : pick(own));
}

// Gives output 0 for the private half and 1 for the public one. An element already drawn under the
// same name is used again, so a later call can supply the other half of the same key.
Out Builder::keyPair(const QStringList &types, bool privateKey)
{
    QStringList candidates;
    for (const QString &name : survey.keyPairs) {
        if (types.isEmpty() || std::any_of(types.cbegin(), types.cend(), [&](const QString &type) {
                return survey.types.value(name).keyTypes.contains(type);
            }))
            candidates << name;
    }
    // One time in four the family is ignored, which lets keys of the wrong type reach an
    // operation.
    if (candidates.isEmpty() || chance(0.25))
        candidates = survey.keyPairs;
    const QString name = pick(candidates);
    NodeItem *pair = pairs.value(name);
    if (!pair) {
        pair = add(name);
        auto *model = qobject_cast<CryptoModel *>(pair->model());
        QStringList variants;
        // Setting the random options in add may have chosen a slow variant, so the type is drawn
        // again from the quick ones. The story already has the first choice, hence its extra line.
        for (const QString &variant : model->optionChoices(QStringLiteral("type")))
            if (!slowVariant(variant))
                variants << variant;
        if (!variants.isEmpty()) {
            const QString variant = pick(variants);
            model->restore({{"name", name}, {"options", QJsonObject {{"type", variant}}}});
            story << QStringLiteral("   type \"%1\" after all").arg(variant);
        }
        pairs.insert(name, pair);
    }
    return {pair, privateKey ? 0 : 1};
}

// Brings a pool key into the scene in one of several ways and returns the output that carries it.
// The element's own limits are not considered, so the form may be one that the receiver refuses.
Out Builder::deliver(const PoolKey &key, bool privateKey)
{
    const bool hasPrivate = !key.privateForms.isEmpty();
    // A private form also serves where a public key is wanted, in 35% of cases or when there is no
    // public form. A key without private forms gives its public one even if a private key was
    // asked for.
    const bool usePrivate = hasPrivate && (privateKey || chance(0.35) || key.publicForms.isEmpty());
    const QList<KeyForm> &forms = usePrivate ? key.privateForms : key.publicForms;
    const KeyForm &form = pick(forms);
    // For a text form, 0 to 3 mean a hex source, 4 and 5 a text source, 6 and 7 a Private Key
    // element, 8 a PKCS #12 round trip and 9 a key tool. Binary forms use the hex source up to 5.
    // Public forms, and a bundle without enough budget, fall through to the key tools.
    const int way = uniform(0, 9);
    if (way < 4 || (!form.text && way < 6))
        return hexSource(form.bytes);
    if (way < 6)
        return textSource(QString::fromUtf8(form.bytes));
    if (way < 8 && usePrivate) {
        // Pasted into a Private Key source: as text, as hex or Base64 of DER, or as raw bytes.
        QString pasted = QString::fromUtf8(form.bytes);
        QJsonObject options;
        if (!form.text)
            pasted = chance(0.5) ? QString::fromLatin1(form.bytes.toHex(' '))
                                 : QString::fromLatin1(form.bytes.toBase64());
        // Raw bytes do not say what key they are, so the type option has to be set along with
        // them.
        if (!key.rawType.isEmpty() && !key.rawPrivate.isEmpty() && chance(0.3)) {
            pasted = QString::fromLatin1(key.rawPrivate.toHex());
            options.insert(QStringLiteral("type"), key.rawType);
        }
        options.insert(QStringLiteral("key"), pasted);
        return {add(QStringLiteral("Private Key"), options), privateKey ? 0 : 1};
    }
    // Three elements are the least this takes: the source, the export and the import. A
    // certificate adds a fourth and may overdraw the budget by one.
    if (way < 9 && usePrivate && budget >= 3) {
        // Through a PKCS #12 bundle made by the app.
        NodeItem *exporter = add(QStringLiteral("PKCS #12 Export"));
        wire(hexSource(form.bytes), exporter, 0);
        if (chance(0.3) && !pool.certificates().isEmpty())
            wire(hexSource(pick(pool.certificates())), exporter, 1);
        NodeItem *importer = add(QStringLiteral("PKCS #12 Import"));
        wire({exporter, 0}, importer, 0);
        return {importer, 0};
    }
    // Through a key tool.
    if (!key.rawType.isEmpty() && !key.rawPublic.isEmpty() && chance(0.3)) {
        // Decides both the part option and the bytes, so the two always agree; without raw private
        // bytes the public ones are used.
        const bool raw = usePrivate && !key.rawPrivate.isEmpty();
        NodeItem *tool = add(
            QStringLiteral("Raw to Key"),
            {{"type", key.rawType}, {"part", raw ? QStringLiteral("Private") : QStringLiteral("Public")}});
        wire(hexSource(raw ? key.rawPrivate : key.rawPublic), tool, 0);
        return {tool, privateKey ? 0 : 1};
    }
    const QString tool = pick(QStringList {"Public Key", "Encode Key", "Key to PEM"});
    NodeItem *node = add(tool);
    wire(hexSource(form.bytes), node, 0);
    return {node, 0};
}

// One key in five comes from a key pair element while budget is left, the others from the pool.
Out Builder::key(const QStringList &types, bool privateKey)
{
    if (budget >= 1 && chance(0.2))
        return keyPair(types, privateKey);
    return deliver(poolKey(types), privateKey);
}

Out Builder::bundle()
{
    // The export, its key and whatever brings the key in need room, so a small budget takes a
    // ready bundle. Of that only the bytes are passed on; its password stays behind, and the
    // reading element keeps the one it drew.
    if (budget >= 3 && chance(0.5)) {
        NodeItem *exporter = add(QStringLiteral("PKCS #12 Export"));
        wire(key({}, true), exporter, 0);
        return {exporter, 0};
    }
    return hexSource(pick(pool.bundles()).der);
}

// A value for one input of an element, by what the port takes.
Out Builder::input(NodeItem *node, int port)
{
    auto *model = qobject_cast<CryptoModel *>(node->model());
    // The map returns a copy, which this reference keeps alive to the end of the function.
    const Survey::Type &type = survey.types.value(model->name());
    const QString label = type.inputs.at(port);
    const bool keyTool = type.category == QLatin1String("Key Tools");
    // The label "Key" means a public or private key only in the key tools; elsewhere it is a
    // symmetric key and is handled further down. Where no private key is asked for, one is still
    // wanted in 30% of cases.
    if (label == QLatin1String("Private key") || label == QLatin1String("Public key")
        || label == QLatin1String("Peer public key") || (label == QLatin1String("Key") && keyTool))
        return key(type.keyTypes, label == QLatin1String("Private key") || chance(0.3));
    if (label == QLatin1String("PKCS #12"))
        return bundle();
    if (label == QLatin1String("Certificate"))
        return hexSource(pick(pool.certificates()));
    if (label == QLatin1String("Raw bytes")) {
        // Each key whose raw type fits the node's option is taken with a chance of 70%, so the
        // first gets 70%, the second 21%, and so on. If all are passed over, the port gets
        // arbitrary data.
        for (const PoolKey &candidate : pool.keys()) {
            if (candidate.rawType == model->optionText(QStringLiteral("type")) && chance(0.7))
                return hexSource(model->optionText(QStringLiteral("part")) == QLatin1String("Private")
                                     ? candidate.rawPrivate
                                     : candidate.rawPublic);
        }
        return data();
    }
    // Symmetric keys and IVs mostly of the length the cipher takes.
    const QString cipher = model->optionText(QStringLiteral("cipher"));
    if (!cipher.isEmpty() && (label == QLatin1String("Key") || label == QLatin1String("IV")) && chance(0.8)) {
        const ErrorQueueMark probe;
        const CipherPtr fetched(EVP_CIPHER_fetch(nullptr, cipher.toUtf8().constData(), nullptr));
        // With AES-256-GCM this asks for 32 bytes for the key and 12 for the IV. A cipher that
        // OpenSSL can't fetch falls through to arbitrary data.
        if (fetched)
            return data(label == QLatin1String("Key") ? EVP_CIPHER_get_key_length(fetched.get())
                                                      : EVP_CIPHER_get_iv_length(fetched.get()));
    }
    if (label == QLatin1String("Key") && model->name() == QLatin1String("POLY1305"))
        return data(32);
    if (label == QLatin1String("Key") && model->name() == QLatin1String("SIPHASH"))
        return data(16);
    // 256 bytes is the size of a ciphertext under a 2048-bit RSA key; other lengths are refused
    // before any decryption.
    if (label == QLatin1String("Ciphertext") && model->name().contains(QLatin1String("RSA")))
        return data(chance(0.8) ? 256 : pick(byteLengths));
    return data();
}

// Adds the element first and its inputs after it, so sources have higher numbers in the story than
// the element they feed. Ports in `given` get that output; the others get one from input.
NodeItem *Builder::operation(const QString &type, const QMap<int, Out> &given)
{
    NodeItem *node = add(type);
    const Survey::Type &info = survey.types.value(type);
    for (int port = 0; port < info.inputs.size(); ++port) {
        if (given.contains(port)) {
            wire(given.value(port), node, port);
            continue;
        }
        // Only optional ports without a given output are left open, in 45% of cases.
        if (info.optional.at(port) && chance(0.45))
            continue;
        wire(input(node, port), node, port);
    }
    return node;
}

// One of the shapes a user builds: a pair that undoes or checks what the other did, a key
// tool chain, or any element of the catalogue.
void Builder::recipe()
{
    const QString type = chance(0.6) ? pick(survey.keyOperations) : pick(survey.operations);
    // Finds the counterpart by name: "RSA Decrypt" loses the eight characters of " Decrypt" and
    // becomes "RSA Encrypt". Other types give an empty name, and the pair is built only if the
    // counterpart is in the catalogue.
    const QString forward = type.endsWith(QLatin1String(" Verify"))
        ? type.chopped(7) + QStringLiteral(" Sign")
        : type.endsWith(QLatin1String(" Decrypt"))     ? type.chopped(8) + QStringLiteral(" Encrypt")
        : type.endsWith(QLatin1String(" Decapsulate")) ? type.chopped(12) + QStringLiteral(" Encapsulate")
                                                       : QString();
    if (!forward.isEmpty() && survey.types.contains(forward) && chance(0.6)) {
        const Survey::Type &info = survey.types.value(type);
        // Often the two halves of one key, sometimes two keys or two families.
        const PoolKey &first = poolKey(info.keyTypes);
        // Signing takes the private key first and verifying the public one; encryption and
        // encapsulation are the other way round. One flag therefore chooses the half for both
        // sides.
        const bool signing = forward.endsWith(QLatin1String("Sign"));
        const bool pair = chance(0.25);
        const Out forwardKey = pair ? keyPair(info.keyTypes, signing) : deliver(first, signing);
        const Out backwardKey = chance(0.8)
            ? (pair ? keyPair(info.keyTypes, !signing) : deliver(first, !signing))
            : key(info.keyTypes, !signing);
        NodeItem *front = operation(forward, {{0, forwardKey}});
        QMap<int, Out> given {{0, backwardKey}};
        if (signing) {
            // operation chose the message itself, so it is read back from the wire into input 1.
            // There is none if that connection was refused, and then new data is used.
            const graph::WireItem *message = scene.wireInto(front, 1);
            given.insert(1, message && chance(0.8) ? Out {message->from(), message->outIndex()} : data());
            // Mostly the signature just made, otherwise data with a wished length of 64 bytes, so
            // that failed verification is covered as well.
            given.insert(2, chance(0.9) ? Out {front, 0} : data(64));
        } else if (forward.endsWith(QLatin1String("Encapsulate"))) {
            given.insert(1, chance(0.85) ? Out {front, 0} : data());
        } else {
            given.insert(1, chance(0.9) ? Out {front, 0} : data());
        }
        NodeItem *back = operation(type, given);
        // Both sides should arrive at the same secret, output 1 of the encapsulation and output 0
        // of the decapsulation, and Equals shows whether they do.
        if (forward.endsWith(QLatin1String("Encapsulate")) && budget >= 1) {
            NodeItem *equals = add(QStringLiteral("Equals"));
            wire({front, 1}, equals, 0);
            wire({back, 0}, equals, 1);
        }
        return;
    }
    if (type.contains(QLatin1String("Agreement")) || type == QLatin1String("ECDH")) {
        const Survey::Type &info = survey.types.value(type);
        // The two sides swap roles: one has a's private and b's public key, the other b's private
        // and a's public, which for keys that match gives the same secret twice. Each key is drawn
        // separately, so they may also be the same key or differ in type.
        const PoolKey &a = poolKey(info.keyTypes);
        const PoolKey &b = poolKey(info.keyTypes);
        NodeItem *one = operation(type, {{0, deliver(a, true)}, {1, deliver(b, false)}});
        if (budget >= 2 && chance(0.7)) {
            NodeItem *two = operation(type, {{0, deliver(b, true)}, {1, deliver(a, false)}});
            NodeItem *equals = add(QStringLiteral("Equals"));
            wire({one, 0}, equals, 0);
            wire({two, 0}, equals, 1);
        }
        return;
    }
    NodeItem *node = operation(type);
    // Key tools and PKCS #12 chain on: the key they give goes on to an operation.
    auto *model = qobject_cast<CryptoModel *>(node->model());
    const QString output
        = model->portCount(PortType::Out) > 0 ? model->portLabel(PortType::Out, 0) : QString();
    // The label is all that says an output is a key: "Private key" and "Public key" both match. It
    // goes to input 0, where the key operations paired above take their key.
    if (budget >= 1 && output.contains(QLatin1String("key"), Qt::CaseInsensitive) && chance(0.6))
        operation(pick(survey.keyOperations), {{0, {node, 0}}});
    else if (type == QLatin1String("PKCS #12 Export") && budget >= 1)
        operation(QStringLiteral("PKCS #12 Import"), {{0, {node, 0}}});
}

void Builder::displays()
{
    // Collected before any result element is connected, since those wires would make every shown
    // node count as feeding another.
    QSet<NodeItem *> feeding;
    for (const graph::WireItem *wire : scene.wires())
        feeding.insert(wire->from());
    for (NodeItem *node : std::as_const(made)) {
        const int outputs = int(node->model()->portCount(PortType::Out));
        const bool last = !feeding.contains(node);
        for (int port = 0; port < outputs; ++port) {
            // A node whose output goes nowhere gets all its outputs shown, so that no chain ends
            // unseen; others show each output in 30% of cases.
            if (!last && !chance(0.3))
                continue;
            const QString label = node->model()->portLabel(PortType::Out, port);
            // One output in ten not labelled as text is still shown as text, so the text display
            // also meets arbitrary bytes.
            const bool text = label.contains(QLatin1String("text"), Qt::CaseInsensitive) || chance(0.1);
            NodeItem *display
                = scene.addNode(text ? QStringLiteral("Text Result") : QStringLiteral("HEX Result"),
                                QPointF(360, 240.0 * made.indexOf(node) + 60 * port));
            // Bypasses add and wire on purpose of counting: result elements cost no budget and do
            // not appear in the story.
            scene.connectPorts(node, port, display, 0);
        }
    }
}

void Builder::build(int target)
{
    // Ends because each recipe adds at least one element; the last one may go past the target.
    budget = target;
    while (budget > 0)
        recipe();
    displays();
}

} // namespace

ProjectGenerator::ProjectGenerator(std::shared_ptr<graph::ModelRegistry> types, const KeyPool &keys,
                                   quint64 seed)
    : registry(std::move(types))
    , pool(keys)
    , random(seed)
    , survey(std::make_unique<Survey>())
{
    // Each model lives only for its own round of the loop, and the survey keeps copies of what it
    // read from it.
    for (const QString &name : registry->names()) {
        const std::unique_ptr<graph::NodeModel> model = registry->create(name);
        Survey::Type type;
        type.category = registry->category(name);
        for (int i = 0; i < int(model->portCount(PortType::In)); ++i) {
            type.inputs << model->portLabel(PortType::In, i);
            type.optional << model->isInputOptional(i);
        }
        for (int i = 0; i < int(model->portCount(PortType::Out)); ++i)
            type.outputs << model->portLabel(PortType::Out, i);
        for (const Technology &technology : publicKeyTechnologies()) {
            if (technology.category == type.category) {
                type.keyTypes = technology.keyTypes;
                type.keyPair = technology.keyName + QStringLiteral(" Key Pair");
            }
        }
        // Tested before the ports, so a key pair element never counts as an operation. Elements
        // without inputs or without outputs are entered in `types` alone.
        if (name.endsWith(QLatin1String(" Key Pair")))
            survey->keyPairs << name;
        else if (!type.inputs.isEmpty() && !type.outputs.isEmpty()) {
            survey->operations << name;
            if (!type.keyTypes.isEmpty())
                survey->keyOperations << name;
        }
        survey->types.insert(name, type);
    }
}

// Defined here because destroying the survey needs the full type, which only this source file has.
ProjectGenerator::~ProjectGenerator() = default;

// The number is only a label; what is built depends on the generator's state, so reaching a later
// project again means making the earlier ones first.
RandomProject ProjectGenerator::next(int number)
{
    RandomProject project;
    project.number = number;
    project.scene = std::make_shared<graph::GraphScene>(registry);
    Builder builder(*project.scene, random, pool, *survey);
    // Aims at 2 to 8 elements, not counting the result elements.
    builder.build(std::uniform_int_distribution<int>(2, 8)(random));
    project.story = builder.story;
    return project;
}
