#include "PublicKey.h"
#include "ElementRegistration.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"

#include "CryptoNodes.h"
#include "elements/code/CodeWriter.h"
#include "elements/code/PublicKeyEmitters.h"
#include "elements/model/KeyCodecs.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/objects.h>

namespace {

QList<KeyVariant> variantsNamed(const QStringList &labels, const QByteArray &algorithm)
{
    QList<KeyVariant> variants;
    for (const QString &label : labels)
        variants.append({label, algorithm.isEmpty() ? label.toLatin1() : algorithm,
                         algorithm == "EC" || algorithm == "DH" ? label.toLatin1() : QByteArray(), 0});
    return variants;
}

Technology makeTechnology(const QString &category, const QString &scheme, const QString &keyName,
                          const QStringList &keyTypes, const QList<KeyVariant> &variants,
                          const QString &defaultVariant)
{
    return {category, scheme, keyName, keyTypes, filterAvailableVariants(variants), defaultVariant};
}

QList<Technology> buildTechnologies()
{
    QList<Technology> technologies;
    technologies.append(makeTechnology(QStringLiteral("RSA"), QStringLiteral("RSA"), QStringLiteral("RSA"),
                                       {QStringLiteral("RSA"), QStringLiteral("RSA-PSS")},
                                       {{QStringLiteral("RSA 1024"), "RSA", {}, 1024},
                                        {QStringLiteral("RSA 2048"), "RSA", {}, 2048},
                                        {QStringLiteral("RSA 3072"), "RSA", {}, 3072},
                                        {QStringLiteral("RSA 4096"), "RSA", {}, 4096},
                                        {QStringLiteral("RSA-PSS 2048 (PSS only)"), "RSA-PSS", {}, 2048}},
                                       QStringLiteral("RSA 2048")));
    technologies.append(makeTechnology(
        QStringLiteral("ECC/ECDSA & ECDH"), QStringLiteral("ECDSA"), QStringLiteral("EC"),
        {QStringLiteral("EC")},
        variantsNamed({QStringLiteral("P-256"), QStringLiteral("P-384"), QStringLiteral("P-521"),
                       QStringLiteral("secp256k1"), QStringLiteral("brainpoolP256r1"),
                       QStringLiteral("brainpoolP384r1"), QStringLiteral("brainpoolP512r1")},
                      "EC"),
        QStringLiteral("P-256")));
    technologies.append(makeTechnology(
        QStringLiteral("ECC/EdDSA (Ed25519, Ed448)"), QStringLiteral("EdDSA"), QStringLiteral("EdDSA"),
        {QStringLiteral("ED25519"), QStringLiteral("ED448")},
        {{QStringLiteral("Ed25519"), "ED25519", {}, 0}, {QStringLiteral("Ed448"), "ED448", {}, 0}},
        QStringLiteral("Ed25519")));
    technologies.append(makeTechnology(
        QStringLiteral("ECC/X25519 & X448"), QStringLiteral("X25519/X448"), QStringLiteral("X25519/X448"),
        {QStringLiteral("X25519"), QStringLiteral("X448")},
        variantsNamed({QStringLiteral("X25519"), QStringLiteral("X448")}, {}), QStringLiteral("X25519")));
    technologies.append(makeTechnology(QStringLiteral("ECC/SM2"), QStringLiteral("SM2"),
                                       QStringLiteral("SM2"), {QStringLiteral("SM2")},
                                       variantsNamed({QStringLiteral("SM2")}, {}), QStringLiteral("SM2")));
    technologies.append(makeTechnology(
        QStringLiteral("Diffie-Hellman"), QStringLiteral("DH"), QStringLiteral("DH"), {QStringLiteral("DH")},
        variantsNamed({QStringLiteral("ffdhe2048"), QStringLiteral("ffdhe3072"), QStringLiteral("ffdhe4096"),
                       QStringLiteral("modp_2048"), QStringLiteral("modp_3072")},
                      "DH"),
        QStringLiteral("ffdhe2048")));
    const QStringList mlKem {QStringLiteral("ML-KEM-512"), QStringLiteral("ML-KEM-768"),
                             QStringLiteral("ML-KEM-1024")};
    technologies.append(makeTechnology(QStringLiteral("Post-Quantum/ML-KEM (Kyber)"),
                                       QStringLiteral("ML-KEM"), QStringLiteral("ML-KEM"), mlKem,
                                       variantsNamed(mlKem, {}), QStringLiteral("ML-KEM-768")));
    const QStringList mlDsa {QStringLiteral("ML-DSA-44"), QStringLiteral("ML-DSA-65"),
                             QStringLiteral("ML-DSA-87")};
    technologies.append(makeTechnology(QStringLiteral("Post-Quantum/ML-DSA (Dilithium)"),
                                       QStringLiteral("ML-DSA"), QStringLiteral("ML-DSA"), mlDsa,
                                       variantsNamed(mlDsa, {}), QStringLiteral("ML-DSA-65")));
    QStringList slhDsa;
    for (const char *family : {"SHA2", "SHAKE"}) {
        for (const char *size : {"128s", "128f", "192s", "192f", "256s", "256f"})
            slhDsa.append(QStringLiteral("SLH-DSA-%1-%2").arg(QLatin1String(family), QLatin1String(size)));
    }
    technologies.append(makeTechnology(QStringLiteral("Post-Quantum/SLH-DSA (SPHINCS+)"),
                                       QStringLiteral("SLH-DSA"), QStringLiteral("SLH-DSA"), slhDsa,
                                       variantsNamed(slhDsa, {}), QStringLiteral("SLH-DSA-SHA2-128f")));
    return technologies;
}

// The type a key pair works with: its only variant, or the "Type" choice.
QString selectedVariant(const CryptoModel &model, const QList<KeyVariant> &variants)
{
    if (variants.size() < 2)
        return variants.isEmpty() ? QString() : variants.first().label;
    return model.optionText(QStringLiteral("type"));
}

const KeyVariant *findVariant(const QList<KeyVariant> &variants, const QString &label)
{
    for (const KeyVariant &variant : variants) {
        if (variant.label == label)
            return &variant;
    }
    return nullptr;
}

// Whether the key's group is the wanted one, which a variant may name differently ("P-256"
// for "prime256v1").
bool sameGroup(const QByteArray &keyGroup, const QByteArray &wanted)
{
    if (keyGroup.compare(wanted, Qt::CaseInsensitive) == 0)
        return true;
    const int nid = EC_curve_nist2nid(wanted.constData());
    const int wantedNid = nid != NID_undef ? nid : OBJ_sn2nid(wanted.constData());
    return wantedNid != NID_undef && OBJ_sn2nid(keyGroup.constData()) == wantedNid;
}

// A saved key is only what its tag says if it is a private key of the chosen type, group
// and size: a project file may hold any key under any tag.
void requireVariant(EVP_PKEY *key, const KeyVariant &variant)
{
    const char *type = EVP_PKEY_get0_type_name(key);
    const QString actual
        = QStringLiteral("%1-bit %2")
              .arg(QString::number(EVP_PKEY_get_bits(key)), QString::fromLatin1(type ? type : "?"));
    bool fits = EVP_PKEY_is_a(key, variant.algorithm.constData()) == 1 && hasPrivateKey(key);
    if (fits && !variant.group.isEmpty())
        fits = sameGroup(keyGroupName(key), variant.group);
    if (fits && variant.bits != 0)
        fits = EVP_PKEY_get_bits(key) == static_cast<int>(variant.bits);
    if (!fits) {
        throwError(QStringLiteral(
                       "The saved key (%1%2) is not a private key of the type “%3”; Regenerate replaces it")
                       .arg(actual, hasPrivateKey(key) ? QString() : QStringLiteral(", public only"),
                            variant.label));
    }
}

QList<QByteArray> keyPairCompute(CryptoModel &model, const QList<KeyVariant> &variants)
{
    const bool first = model.isFirstComputation();
    const QString type = selectedVariant(model, variants);
    if (model.state.isEmpty() || model.stateTag != type) {
        if (first && KeyGenerationDeferral::active())
            throwError(QStringLiteral("Waiting for the saved key"));
        const KeyVariant *variant = findVariant(variants, type);
        if (!variant)
            throwError(QStringLiteral("Unknown key type %1").arg(type));
        model.state = generateKeyPair(*variant);
        model.stateTag = type;
    }
    if (!findVariant(variants, type))
        throwError(QStringLiteral("Unknown key type %1").arg(type));
    const PkeyPtr key = parseKey(model.state);
    requireVariant(key.get(), *findVariant(variants, type));
    return {model.state, exportPublicKey(key.get(), false)};
}

void keyPairCodegen(CryptoModel &model, CodeWriter &writer, const Technology &technology)
{
    const KeyVariant *variant = findVariant(technology.variants, selectedVariant(model, technology.variants));
    if (!variant)
        return;
    if (writer.language == Cpp) {
        QString parameters = QStringLiteral("Params()");
        if (!variant->group.isEmpty())
            parameters += QStringLiteral(".utf8(\"group\", \"%1\")").arg(QString::fromLatin1(variant->group));
        if (variant->bits != 0)
            parameters += QStringLiteral(".size(\"bits\", %1)").arg(variant->bits);
        writer.helpers.insert(QStringLiteral("keygen"));
        writer.line(fillTemplate(
            u"auto [%1, %2] = generate_key(\"%3\", %4);",
            {writer.output(0), writer.output(1), QString::fromLatin1(variant->algorithm), parameters}));
        return;
    }
    const QString expression = pythonKeyGenExpression(writer, *variant);
    if (expression.isEmpty()) {
        writeUnsupported(writer, variant->label + QStringLiteral(" key generation"));
        return;
    }
    writer.helpers.insert(QStringLiteral("keys"));
    writer.line(QStringLiteral("_key = ") + expression);
    writer.line(fillTemplate(u"%1 = private_der(_key)", {writer.output(0)}));
    writer.line(fillTemplate(u"%1 = public_der(_key)", {writer.output(1)}));
}

} // namespace

const QList<Technology> &publicKeyTechnologies()
{
    static const QList<Technology> technologies = buildTechnologies();
    return technologies;
}

const Technology *findTechnology(const QString &keyName)
{
    for (const Technology &technology : publicKeyTechnologies()) {
        if (technology.keyName == keyName)
            return &technology;
    }
    return nullptr;
}

QList<KeyVariant> filterAvailableVariants(const QList<KeyVariant> &variants)
{
    QList<KeyVariant> available;
    for (const KeyVariant &variant : variants) {
        if (keyTypeAvailable(variant.algorithm.constData()))
            available.append(variant);
    }
    return available;
}

QByteArray generateKeyPair(const KeyVariant &variant)
{
    PkeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, variant.algorithm.constData(), nullptr));
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1)
        throwOpenSslError(QStringLiteral("Cannot generate %1 keys").arg(variant.label));
    QByteArray group = variant.group; // the parameter array points into it
    size_t bits = variant.bits;
    OSSL_PARAM parameters[3];
    int count = 0;
    if (!group.isEmpty())
        parameters[count++] = OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group.data(), 0);
    if (bits != 0)
        parameters[count++] = OSSL_PARAM_construct_size_t(OSSL_PKEY_PARAM_BITS, &bits);
    parameters[count] = OSSL_PARAM_construct_end();
    if (EVP_PKEY_CTX_set_params(context.get(), parameters) != 1)
        throwOpenSslError(QStringLiteral("Invalid parameters for %1").arg(variant.label));
    EVP_PKEY *generated = nullptr;
    const int result = EVP_PKEY_generate(context.get(), &generated);
    const PkeyPtr key(generated);
    if (result != 1)
        throwOpenSslError(QStringLiteral("Key generation failed"));
    return exportPrivateKey(key.get(), false);
}

PkeyPtr requireKeyType(const QByteArray &bytes, const QStringList &types, const QString &name)
{
    PkeyPtr key = parseKey(bytes);
    for (const QString &type : types) {
        if (EVP_PKEY_is_a(key.get(), type.toLatin1().constData()))
            return key;
    }
    const char *actual = EVP_PKEY_get0_type_name(key.get());
    throwError(QStringLiteral("Expected a %1 key, got %2").arg(name, QLatin1String(actual ? actual : "")));
}

PkeyPtr requireUnrestrictedKey(const QByteArray &bytes, const Technology &technology, const QString &use)
{
    PkeyPtr key = requireKeyType(bytes, technology.keyTypes, technology.keyName);
    if (EVP_PKEY_is_a(key.get(), "RSA-PSS"))
        throwError(QStringLiteral("RSA-PSS keys can only sign; use a plain RSA key for %1").arg(use));
    return key;
}

PkeyCtxPtr newPkeyContext(EVP_PKEY *key)
{
    PkeyCtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!context)
        throwOpenSslError(QStringLiteral("Cannot use this key"));
    return context;
}

void addKeyPair(graph::ModelRegistry &registry, const Technology &technology)
{
    CryptoNodeSpec spec;
    spec.name = technology.keyName + QStringLiteral(" Key Pair");
    spec.outputs = {QStringLiteral("Private key"), QStringLiteral("Public key")};
    QStringList labels;
    for (const KeyVariant &variant : technology.variants)
        labels.append(variant.label);
    spec.setup = [labels, technology](CryptoModel &model) {
        if (labels.size() > 1)
            model.addComboBox(QStringLiteral("type"), QStringLiteral("Type"), labels,
                              technology.defaultVariant);
        model.addButton(QStringLiteral("Regenerate"), regenerateAction);
    };
    spec.compute = [variants = technology.variants](CryptoModel &model, const CryptoInputs &) {
        return keyPairCompute(model, variants);
    };
    add(registry, technology.category, spec,
        [technology](CryptoModel &model, CodeWriter &writer) { keyPairCodegen(model, writer, technology); });
}

void registerRsa(graph::ModelRegistry &registry)
{
    const Technology *rsa = findTechnology(QStringLiteral("RSA"));
    if (!rsa || rsa->variants.isEmpty())
        return;
    addKeyPair(registry, *rsa);
    addSignVerify(registry, *rsa, {1, defaultDigestName, true});
    addPublicKeyEncryption(registry, *rsa, true);
    addKem(registry, *rsa, QStringLiteral("RSA KEM"), "RSASVE");
}

void registerEcc(graph::ModelRegistry &registry)
{
    if (const Technology *ec = findTechnology(QStringLiteral("EC")); ec && !ec->variants.isEmpty()) {
        addKeyPair(registry, *ec);
        addSignVerify(registry, *ec, {1, defaultDigestName, false});
        addKeyAgreement(registry, *ec, QStringLiteral("ECDH"));
        addKem(registry, *ec, QStringLiteral("EC DHKEM"), "DHKEM");
    }
    if (const Technology *ed = findTechnology(QStringLiteral("EdDSA")); ed && !ed->variants.isEmpty()) {
        addKeyPair(registry, *ed);
        addSignVerify(registry, *ed, {0, defaultDigestName, false});
    }
    if (const Technology *x = findTechnology(QStringLiteral("X25519/X448")); x && !x->variants.isEmpty()) {
        addKeyPair(registry, *x);
        addKeyAgreement(registry, *x, QStringLiteral("X25519/X448 Key Agreement"));
        addKem(registry, *x, QStringLiteral("X25519/X448 DHKEM"), "DHKEM");
    }
    if (const Technology *sm2 = findTechnology(QStringLiteral("SM2")); sm2 && !sm2->variants.isEmpty()) {
        addKeyPair(registry, *sm2);
        addSignVerify(registry, *sm2, {1, QStringLiteral("SM3"), false});
        addPublicKeyEncryption(registry, *sm2, false);
    }
}

void registerDh(graph::ModelRegistry &registry)
{
    const Technology *dh = findTechnology(QStringLiteral("DH"));
    if (!dh || dh->variants.isEmpty())
        return;
    addKeyPair(registry, *dh);
    addKeyAgreement(registry, *dh, QStringLiteral("DH Key Agreement"));
}

void registerPostQuantum(graph::ModelRegistry &registry)
{
    if (const Technology *kem = findTechnology(QStringLiteral("ML-KEM")); kem && !kem->variants.isEmpty()) {
        addKeyPair(registry, *kem);
        addKem(registry, *kem, QStringLiteral("ML-KEM"), nullptr);
    }
    for (const QString &name : {QStringLiteral("ML-DSA"), QStringLiteral("SLH-DSA")}) {
        if (const Technology *dsa = findTechnology(name); dsa && !dsa->variants.isEmpty()) {
            addKeyPair(registry, *dsa);
            addSignVerify(registry, *dsa, {0, defaultDigestName, false});
        }
    }
}
