#include "KeyTestSupport.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/code/CodeWriter.h"
#include "elements/code/PublicKeyEmitters.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"
#include "graph/GraphScene.h"
#include "graph/NodeItem.h"
#include "graph/UndoHistory.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include <openssl/core_names.h>

#include <memory>

using namespace keytest;
using graph::PortType;

namespace {

struct Made
{
    std::unique_ptr<graph::NodeModel> owner;
    CryptoModel *model = nullptr;
};

QComboBox *typeBox(CryptoModel *model)
{
    return model->detailsWidget()->findChild<QComboBox *>();
}

void pressRegenerate(CryptoModel *model)
{
    for (QPushButton *button : model->detailsWidget()->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Regenerate"))
            button->click();
    }
}

QByteArray privateOut(CryptoModel *model)
{
    return model->output(0).value_or(QByteArray());
}

QByteArray publicOut(CryptoModel *model)
{
    return model->output(1).value_or(QByteArray());
}

QString groupOf(EVP_PKEY *key)
{
    char name[64] = {};
    size_t length = 0;
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, name, sizeof name, &length) != 1)
        name[0] = '\0';
    ERR_clear_error();
    return QString::fromLatin1(name);
}

QStringList labelsOf(const Technology &technology)
{
    QStringList labels;
    for (const KeyVariant &variant : technology.variants)
        labels.append(variant.label);
    return labels;
}

} // namespace

class TestKeyPairs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void technologies();
    void filterKeepsAvailableInOrder();
    void keyPairElements_data();
    void keyPairElements();
    void everyVariant_data();
    void everyVariant();
    void keyIsKeptUntilTypeChangesOrRegenerate();
    void savedKeyIsRestored();
    void restoreWithOtherTagMakesNewKey_data();
    void restoreWithOtherTagMakesNewKey();
    void damagedStateReportsUntilRegenerate();
    void projectFileKeepsKeys();
    void undoBringsBackKeys();
    void deferredLoadGeneratesNothing();
    void twoElementsShareNothing();
    void generationErrors_data();
    void generationErrors();
    void requireKeyTypeChecks_data();
    void requireKeyTypeChecks();
    void contextForKey();
    void cppCode_data();
    void cppCode();
    void asymmetricImport();

private:
    Made make(const QString &type);
    graph::ModelRegistry registry;
    std::shared_ptr<graph::ModelRegistry> shared = std::make_shared<graph::ModelRegistry>();
};

void TestKeyPairs::initTestCase()
{
    loadProviders();
    registerRsa(registry);
    registerEcc(registry);
    registerDh(registry);
    registerPostQuantum(registry);
    registerRsa(*shared);
    registerEcc(*shared);
}

Made TestKeyPairs::make(const QString &type)
{
    Made made;
    made.owner = registry.create(type);
    made.model = dynamic_cast<CryptoModel *>(made.owner.get());
    return made;
}

void TestKeyPairs::technologies()
{
    const QList<Technology> &all = publicKeyTechnologies();
    QCOMPARE(all.size(), 9);
    QStringList keyNames;
    for (const Technology &technology : all)
        keyNames.append(technology.keyName);
    QCOMPARE(keyNames,
             QStringList({"RSA", "EC", "EdDSA", "X25519/X448", "SM2", "DH", "ML-KEM", "ML-DSA", "SLH-DSA"}));
    const Technology *slh = findTechnology(QStringLiteral("SLH-DSA"));
    QVERIFY(slh);
    QCOMPARE(slh->keyTypes.size(), 12);
    QCOMPARE(slh->keyTypes.first(), QStringLiteral("SLH-DSA-SHA2-128s"));
    QCOMPARE(slh->keyTypes.last(), QStringLiteral("SLH-DSA-SHAKE-256f"));
    QCOMPARE(slh->defaultVariant, QStringLiteral("SLH-DSA-SHA2-128f"));
    const Technology *ec = findTechnology(QStringLiteral("EC"));
    QCOMPARE(ec->scheme, QStringLiteral("ECDSA"));
    QCOMPARE(ec->category, QStringLiteral("ECC/ECDSA & ECDH"));
    for (const KeyVariant &variant : ec->variants) {
        QCOMPARE(variant.algorithm, QByteArray("EC"));
        QCOMPARE(QString::fromLatin1(variant.group), variant.label);
        QCOMPARE(variant.bits, size_t(0));
    }
    const Technology *rsa = findTechnology(QStringLiteral("RSA"));
    QCOMPARE(rsa->keyTypes, QStringList({"RSA", "RSA-PSS"}));
    QCOMPARE(rsa->variants.at(1).bits, size_t(2048));
    QVERIFY(rsa->variants.at(1).group.isEmpty());
    QVERIFY(!findTechnology(QStringLiteral("ECDSA")));
    // Every variant left is one the providers manage.
    for (const Technology &technology : all) {
        for (const KeyVariant &variant : technology.variants)
            QVERIFY(keyTypeAvailable(variant.algorithm.constData()));
    }
}

void TestKeyPairs::filterKeepsAvailableInOrder()
{
    const QList<KeyVariant> variants {
        {"b", "X25519", {}, 0}, {"a", "NO-SUCH-TYPE", {}, 0}, {"c", "EC", "P-256", 0}};
    const QList<KeyVariant> kept = filterAvailableVariants(variants);
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept.at(0).label, QStringLiteral("b"));
    QCOMPARE(kept.at(1).label, QStringLiteral("c"));
    QVERIFY(errorQueueEmpty());
}

void TestKeyPairs::keyPairElements_data()
{
    QTest::addColumn<QString>("keyName");
    for (const Technology &technology : publicKeyTechnologies())
        QTest::newRow(qPrintable(technology.keyName)) << technology.keyName;
}

void TestKeyPairs::keyPairElements()
{
    QFETCH(QString, keyName);
    const Technology &technology = *findTechnology(keyName);
    const QString type = keyName + QStringLiteral(" Key Pair");
    if (technology.variants.isEmpty()) {
        QVERIFY(!registry.names().contains(type));
        return;
    }
    QCOMPARE(registry.category(type), technology.category);
    Made made = make(type);
    QVERIFY(made.model);
    QCOMPARE(made.model->portCount(PortType::In), 0u);
    QCOMPARE(made.model->portCount(PortType::Out), 2u);
    QCOMPARE(made.model->portLabel(PortType::Out, 0), QStringLiteral("Private key"));
    QCOMPARE(made.model->portLabel(PortType::Out, 1), QStringLiteral("Public key"));
    QCOMPARE(made.model->status(), int(graph::NodeModel::Ok));
    QComboBox *box = typeBox(made.model);
    if (technology.variants.size() == 1) {
        QVERIFY(!box); // SM2: only the button
    } else {
        QVERIFY(box);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items.append(box->itemText(i));
        QCOMPARE(items, labelsOf(technology));
        const QString expected
            = items.contains(technology.defaultVariant) ? technology.defaultVariant : items.first();
        QCOMPARE(box->currentText(), expected);
    }
    // A new element holds a key of its default type at once.
    QCOMPARE(privateOut(made.model), made.model->state);
    QVERIFY(!made.model->state.isEmpty());
}

void TestKeyPairs::everyVariant_data()
{
    QTest::addColumn<QString>("keyName");
    QTest::addColumn<QString>("label");
    for (const Technology &technology : publicKeyTechnologies()) {
        for (const KeyVariant &variant : technology.variants)
            QTest::newRow(qPrintable(variant.label)) << technology.keyName << variant.label;
    }
}

// Each variant generates a key of its type and parameters, private as PKCS #8 and public as SPKI.
void TestKeyPairs::everyVariant()
{
    QFETCH(QString, keyName);
    QFETCH(QString, label);
    const Technology &technology = *findTechnology(keyName);
    const KeyVariant *variant = nullptr;
    for (const KeyVariant &candidate : technology.variants) {
        if (candidate.label == label)
            variant = &candidate;
    }
    QVERIFY(variant);
    Made made = make(keyName + QStringLiteral(" Key Pair"));
    if (QComboBox *box = typeBox(made.model))
        box->setCurrentText(label);
    QCOMPARE(made.model->status(), int(graph::NodeModel::Ok));
    QCOMPARE(made.model->stateTag, label);
    const QByteArray privateDer = privateOut(made.model);
    QCOMPARE(privateDer, made.model->state);
    const PkeyPtr key = parseKey(privateDer);
    QVERIFY(hasPrivateKey(key.get()));
    QCOMPARE(exportPrivateKey(key.get(), false), privateDer);
    QVERIFY(EVP_PKEY_is_a(key.get(), variant->algorithm.constData()));
    if (variant->bits != 0)
        QCOMPARE(EVP_PKEY_get_bits(key.get()), int(variant->bits));
    if (variant->algorithm == "EC") {
        const PkeyPtr expected = keyFromRaw(QStringLiteral("EC"), label, QByteArray::fromHex("01"), true);
        QCOMPARE(groupOf(key.get()), groupOf(expected.get()));
    } else if (variant->algorithm == "DH") {
        QCOMPARE(groupOf(key.get()), label);
    }
    const QByteArray publicDer = publicOut(made.model);
    QCOMPARE(publicDer, exportPublicKey(key.get(), false));
    const PkeyPtr publicKey = parseKey(publicDer);
    QVERIFY(!hasPrivateKey(publicKey.get()));
    QVERIFY(sameKey(publicKey.get(), key.get()));
    // The key is accepted by the family's own key inputs.
    const PkeyPtr checked = requireKeyType(publicDer, technology.keyTypes, technology.keyName);
    QVERIFY(checked);
}

void TestKeyPairs::keyIsKeptUntilTypeChangesOrRegenerate()
{
    Made made = make(QStringLiteral("EC Key Pair"));
    CryptoModel *model = made.model;
    const QByteArray first = privateOut(model);
    QCOMPARE(model->stateTag, QStringLiteral("P-256"));

    model->evaluate();
    QCOMPARE(privateOut(model), first);

    typeBox(model)->setCurrentText(QStringLiteral("P-384"));
    const QByteArray second = privateOut(model);
    QVERIFY(second != first);
    QCOMPARE(model->stateTag, QStringLiteral("P-384"));
    QCOMPARE(groupOf(parseKey(second).get()), QStringLiteral("secp384r1"));

    typeBox(model)->setCurrentText(QStringLiteral("P-256"));
    const QByteArray third = privateOut(model);
    QVERIFY(third != first);
    QVERIFY(third != second);

    pressRegenerate(model);
    const QByteArray fourth = privateOut(model);
    QVERIFY(fourth != third);
    QCOMPARE(model->stateTag, QStringLiteral("P-256"));
    QCOMPARE(typeBox(model)->currentText(), QStringLiteral("P-256"));
    QCOMPARE(groupOf(parseKey(fourth).get()), QStringLiteral("prime256v1"));

    // The single-variant SM2 key pair regenerates too.
    Made sm2 = make(QStringLiteral("SM2 Key Pair"));
    const QByteArray sm2Key = privateOut(sm2.model);
    pressRegenerate(sm2.model);
    QVERIFY(privateOut(sm2.model) != sm2Key);
    QCOMPARE(sm2.model->stateTag, QStringLiteral("SM2"));
}

// A saved element comes back with the same keys and generates none.
void TestKeyPairs::savedKeyIsRestored()
{
    for (const QString &type : {QStringLiteral("RSA Key Pair"), QStringLiteral("EC Key Pair"),
                                QStringLiteral("SM2 Key Pair"), QStringLiteral("ML-DSA Key Pair")}) {
        if (!registry.names().contains(type))
            continue;
        Made made = make(type);
        if (QComboBox *box = typeBox(made.model))
            box->setCurrentIndex(box->count() - 1);
        const QJsonObject saved = made.model->save();
        QCOMPARE(saved.value("stateTag").toString(), made.model->stateTag);
        QCOMPARE(QByteArray::fromHex(saved.value("state").toString().toLatin1()), made.model->state);

        Made reopened = make(type);
        QVERIFY(privateOut(reopened.model) != privateOut(made.model));
        reopened.model->restore(saved);
        QCOMPARE(reopened.model->status(), int(graph::NodeModel::Ok));
        QCOMPARE(privateOut(reopened.model), privateOut(made.model));
        QCOMPARE(publicOut(reopened.model), publicOut(made.model));
        QCOMPARE(reopened.model->save(), saved);
        // Restoring again (as undo does) keeps the keys as well.
        reopened.model->restore(saved);
        QCOMPARE(privateOut(reopened.model), privateOut(made.model));
    }
}

void TestKeyPairs::restoreWithOtherTagMakesNewKey_data()
{
    QTest::addColumn<QJsonValue>("tag");
    QTest::newRow("another type") << QJsonValue(QStringLiteral("P-521"));
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("other case") << QJsonValue(QStringLiteral("p-384"));
}

void TestKeyPairs::restoreWithOtherTagMakesNewKey()
{
    QFETCH(QJsonValue, tag);
    Made made = make(QStringLiteral("EC Key Pair"));
    typeBox(made.model)->setCurrentText(QStringLiteral("P-384"));
    QJsonObject saved = made.model->save();
    if (tag.isUndefined())
        saved.remove("stateTag");
    else
        saved.insert("stateTag", tag);
    Made reopened = make(QStringLiteral("EC Key Pair"));
    reopened.model->restore(saved);
    QCOMPARE(reopened.model->status(), int(graph::NodeModel::Ok));
    QVERIFY(privateOut(reopened.model) != privateOut(made.model));
    QCOMPARE(reopened.model->stateTag, QStringLiteral("P-384"));
    QCOMPARE(groupOf(parseKey(privateOut(reopened.model)).get()), QStringLiteral("secp384r1"));
}

void TestKeyPairs::damagedStateReportsUntilRegenerate()
{
    Made made = make(QStringLiteral("EC Key Pair"));
    QJsonObject saved = made.model->save();
    saved.insert("state", QStringLiteral("00112233"));
    made.model->restore(saved);
    QCOMPARE(made.model->status(), int(graph::NodeModel::Error));
    QVERIFY(sameMessage(made.model->statusMessage(),
                        QStringLiteral("Input is not a valid key (DER or PEM expected)")));
    QVERIFY(!made.model->output(0).has_value());
    QCOMPARE(made.model->state, QByteArray::fromHex("00112233"));
    pressRegenerate(made.model);
    QCOMPARE(made.model->status(), int(graph::NodeModel::Ok));
    QVERIFY(parseKey(privateOut(made.model)));
}

namespace {

CryptoModel *cryptoModel(graph::NodeItem *node)
{
    return node ? dynamic_cast<CryptoModel *>(node->model()) : nullptr;
}

} // namespace

// Saving and opening a project keeps every key pair's keys; opening generates none of them anew.
void TestKeyPairs::projectFileKeepsKeys()
{
    graph::GraphScene scene(shared);
    CryptoModel *rsa = cryptoModel(scene.addNode(QStringLiteral("RSA Key Pair"), QPointF(0, 0)));
    CryptoModel *ec = cryptoModel(scene.addNode(QStringLiteral("EC Key Pair"), QPointF(0, 300)));
    QVERIFY(rsa && ec);
    typeBox(ec)->setCurrentText(QStringLiteral("brainpoolP384r1"));
    const QByteArray text = scene.save();

    graph::GraphScene reopened(shared);
    bool ok = false;
    const QStringList problems = reopened.load(text, &ok);
    QVERIFY2(ok && problems.isEmpty(), qPrintable(problems.join(u'\n')));
    QCOMPARE(reopened.nodes().size(), 2);
    for (graph::NodeItem *node : reopened.nodes()) {
        CryptoModel *model = cryptoModel(node);
        CryptoModel *original = model->name() == QLatin1String("RSA Key Pair") ? rsa : ec;
        QCOMPARE(model->status(), int(graph::NodeModel::Ok));
        QCOMPARE(privateOut(model), privateOut(original));
        QCOMPARE(publicOut(model), publicOut(original));
        QCOMPARE(model->stateTag, original->stateTag);
    }
    QCOMPARE(reopened.save(), text);
}

// Undo and redo put back the keys of each snapshot: a type change or a regeneration is undone.
void TestKeyPairs::undoBringsBackKeys()
{
    graph::GraphScene scene(shared);
    UndoHistory history(&scene);
    graph::NodeItem *node = scene.addNode(QStringLiteral("EC Key Pair"), QPointF(0, 0));
    const QUuid id = node->id();
    history.capture();
    const QByteArray first = privateOut(cryptoModel(node));

    typeBox(cryptoModel(node))->setCurrentText(QStringLiteral("P-521"));
    history.capture();
    const QByteArray second = privateOut(cryptoModel(scene.nodeById(id)));
    QVERIFY(second != first);

    pressRegenerate(cryptoModel(scene.nodeById(id)));
    history.capture();
    const QByteArray third = privateOut(cryptoModel(scene.nodeById(id)));
    QVERIFY(third != second);

    history.undo();
    QCOMPARE(privateOut(cryptoModel(scene.nodeById(id))), second);
    history.undo();
    CryptoModel *back = cryptoModel(scene.nodeById(id));
    QCOMPARE(privateOut(back), first);
    QCOMPARE(back->stateTag, QStringLiteral("P-256"));
    QCOMPARE(typeBox(back)->currentText(), QStringLiteral("P-256"));
    history.redo();
    history.redo();
    QCOMPARE(privateOut(cryptoModel(scene.nodeById(id))), third);
}

// Under a deferral only the constructor's evaluation skips generation; restore then brings
// the saved key, or generates when the project holds none.
void TestKeyPairs::deferredLoadGeneratesNothing()
{
    Made source = make(QStringLiteral("RSA Key Pair"));
    typeBox(source.model)->setCurrentText(QStringLiteral("RSA 3072"));
    const QJsonObject saved = source.model->save();
    {
        const KeyGenerationDeferral deferral;
        QVERIFY(KeyGenerationDeferral::active());
        Made loaded = make(QStringLiteral("RSA Key Pair"));
        QCOMPARE(loaded.model->status(), int(graph::NodeModel::Error));
        QCOMPARE(loaded.model->statusMessage(), QStringLiteral("Waiting for the saved key"));
        QVERIFY(loaded.model->state.isEmpty());
        QVERIFY(!loaded.model->output(0).has_value());
        loaded.model->restore(saved);
        QCOMPARE(loaded.model->status(), int(graph::NodeModel::Ok));
        QCOMPARE(privateOut(loaded.model), privateOut(source.model));

        Made withoutKey = make(QStringLiteral("EC Key Pair"));
        withoutKey.model->restore(
            QJsonObject {{"name", "EC Key Pair"}, {"options", QJsonObject {{"type", "P-384"}}}});
        QCOMPARE(withoutKey.model->status(), int(graph::NodeModel::Ok));
        QCOMPARE(groupOf(parseKey(privateOut(withoutKey.model)).get()), QStringLiteral("secp384r1"));
    }
    graph::GraphScene scene(shared);
    CryptoModel *rsa = cryptoModel(scene.addNode(QStringLiteral("RSA Key Pair"), QPointF(0, 0)));
    CryptoModel *ed = cryptoModel(scene.addNode(QStringLiteral("EdDSA Key Pair"), QPointF(0, 300)));
    const QByteArray project = scene.save();
    {
        const KeyGenerationDeferral deferral;
        graph::GraphScene reopened(shared);
        bool ok = false;
        QVERIFY(reopened.load(project, &ok).isEmpty());
        QVERIFY(ok);
        for (graph::NodeItem *node : reopened.nodes()) {
            CryptoModel *model = cryptoModel(node);
            QCOMPARE(model->status(), int(graph::NodeModel::Ok));
            QCOMPARE(privateOut(model),
                     privateOut(model->name() == QLatin1String("RSA Key Pair") ? rsa : ed));
        }
    }
    QVERIFY(!KeyGenerationDeferral::active());
    Made fresh = make(QStringLiteral("RSA Key Pair"));
    QCOMPARE(fresh.model->status(), int(graph::NodeModel::Ok));
}

void TestKeyPairs::twoElementsShareNothing()
{
    Made a = make(QStringLiteral("EC Key Pair"));
    Made b = make(QStringLiteral("EC Key Pair"));
    QVERIFY(privateOut(a.model) != privateOut(b.model));
    const QByteArray before = privateOut(b.model);
    pressRegenerate(a.model);
    QCOMPARE(privateOut(b.model), before);
}

void TestKeyPairs::generationErrors_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QByteArray>("algorithm");
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown type") << "Nope" << QByteArray("NOPE") << QByteArray() << 0
                                  << QStringLiteral("Cannot generate Nope keys");
    QTest::newRow("unknown curve") << "P-999" << QByteArray("EC") << QByteArray("P-999") << 0
                                   << QStringLiteral("Key generation failed");
    QTest::newRow("RSA too small") << "RSA 64" << QByteArray("RSA") << QByteArray() << 64
                                   << QStringLiteral("Invalid parameters for RSA 64");
}

void TestKeyPairs::generationErrors()
{
    QFETCH(QString, label);
    QFETCH(QByteArray, algorithm);
    QFETCH(QByteArray, group);
    QFETCH(int, bits);
    QFETCH(QString, message);
    const QString error = errorOf([&] { generateKeyPair({label, algorithm, group, size_t(bits)}); });
    QVERIFY2(sameMessage(error, message), qPrintable(error));
    QVERIFY(errorQueueEmpty());
}

void TestKeyPairs::requireKeyTypeChecks_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("message");
    const QByteArray ed = exportPrivateKey(generate("ED25519").get(), true);
    const QByteArray pss = exportPublicKey(generate("RSA-PSS", {}, 2048).get(), false);
    QTest::newRow("matching") << ed << QStringList {"ED25519", "ED448"} << QString();
    QTest::newRow("second type") << pss << QStringList {"RSA", "RSA-PSS"} << QString();
    QTest::newRow("wrong family") << ed << QStringList {"EC"}
                                  << QStringLiteral("Expected a EC key, got ED25519");
    QTest::newRow("no types") << pss << QStringList {} << QStringLiteral("Expected a EC key, got RSA-PSS");
    QTest::newRow("not a key") << QByteArray("garbage") << QStringList {"EC"}
                               << QStringLiteral("Input is not a valid key (DER or PEM expected)");
}

void TestKeyPairs::requireKeyTypeChecks()
{
    QFETCH(QByteArray, key);
    QFETCH(QStringList, types);
    QFETCH(QString, message);
    PkeyPtr result;
    const QString error = errorOf([&] { result = requireKeyType(key, types, QStringLiteral("EC")); });
    if (message.isEmpty()) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(result);
    } else if (message.startsWith(QLatin1String("Expected"))) {
        QCOMPARE(error, message); // a plain error: no reasons appended
    } else {
        QVERIFY2(sameMessage(error, message), qPrintable(error));
    }
    QVERIFY(errorQueueEmpty());
}

void TestKeyPairs::contextForKey()
{
    const PkeyPtr key = generate("X25519");
    const PkeyCtxPtr context = newPkeyContext(key.get());
    QVERIFY(context);
    QCOMPARE(EVP_PKEY_derive_init(context.get()), 1);
}

void TestKeyPairs::cppCode_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("line");
    QTest::newRow("RSA 3072") << "RSA Key Pair"
                              << "RSA 3072"
                              << "auto [priv, pub] = generate_key(\"RSA\", Params().size(\"bits\", 3072));";
    QTest::newRow("P-256") << "EC Key Pair"
                           << "P-256"
                           << "auto [priv, pub] = generate_key(\"EC\", Params().utf8(\"group\", \"P-256\"));";
    QTest::newRow("X25519") << "X25519/X448 Key Pair"
                            << "X25519"
                            << "auto [priv, pub] = generate_key(\"X25519\", Params());";
    QTest::newRow("ffdhe3072")
        << "DH Key Pair"
        << "ffdhe3072"
        << "auto [priv, pub] = generate_key(\"DH\", Params().utf8(\"group\", \"ffdhe3072\"));";
    QTest::newRow("SM2") << "SM2 Key Pair"
                         << ""
                         << "auto [priv, pub] = generate_key(\"SM2\", Params());";
    QTest::newRow("ML-DSA-87") << "ML-DSA Key Pair"
                               << "ML-DSA-87"
                               << "auto [priv, pub] = generate_key(\"ML-DSA-87\", Params());";
}

void TestKeyPairs::cppCode()
{
    QFETCH(QString, type);
    QFETCH(QString, variant);
    QFETCH(QString, line);
    if (!registry.names().contains(type))
        QSKIP("not provided by this OpenSSL");
    Made made = make(type);
    if (!variant.isEmpty()) {
        typeBox(made.model)->setCurrentText(variant);
        QCOMPARE(made.model->stateTag, variant);
    }
    CodeWriter writer;
    writer.language = Cpp;
    writer.outputs = {QStringLiteral("priv"), QStringLiteral("pub")};
    made.model->spec.codegen(*made.model, writer);
    QCOMPARE(writer.lines, QStringList {line});
    QCOMPARE(writer.helpers, QSet<QString> {QStringLiteral("keygen")});
}

void TestKeyPairs::asymmetricImport()
{
    CodeWriter writer;
    addAsymmetricImport(writer, QStringLiteral("ec"));
    addAsymmetricImport(writer, QStringLiteral("ec"));
    addAsymmetricImport(writer, QStringLiteral("x25519"));
    QCOMPARE(writer.imports,
             (QSet<QString> {"from cryptography.hazmat.primitives.asymmetric import ec",
                             "from cryptography.hazmat.primitives.asymmetric import x25519"}));
}

TEMBRIX_TEST(TestKeyPairs)
#include "tst_keypairs.moc"
