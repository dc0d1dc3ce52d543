#include "CryptoNodes.h"
#include "ElementRegistration.h"
#include "KeyTools.h"
#include "elements/code/CodeWriter.h"
#include "elements/code/PythonNames.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"

#include <QMap>

#include <algorithm>
#include <functional>
#include <utility>

#include <openssl/bio.h>

namespace {

QList<KeyVariant> buildRawKeyTypes()
{
    QList<KeyVariant> table;
    for (const char *curve :
         {"P-256", "P-384", "P-521", "secp256k1", "brainpoolP256r1", "brainpoolP384r1", "brainpoolP512r1"})
        table.append({QString::fromLatin1(curve), "EC", curve, 0});
    table.append({QStringLiteral("SM2"), "SM2", "SM2", 0});
    const std::pair<const char *, const char *> plain[]
        = {{"Ed25519", "ED25519"},         {"Ed448", "ED448"},
           {"X25519", "X25519"},           {"X448", "X448"},
           {"ML-KEM-512", "ML-KEM-512"},   {"ML-KEM-768", "ML-KEM-768"},
           {"ML-KEM-1024", "ML-KEM-1024"}, {"ML-DSA-44", "ML-DSA-44"},
           {"ML-DSA-65", "ML-DSA-65"},     {"ML-DSA-87", "ML-DSA-87"}};
    for (const auto &[label, algorithm] : plain)
        table.append({QString::fromLatin1(label), algorithm, {}, 0});
    return filterAvailableVariants(table);
}

const QStringList &pointFormatLabels()
{
    static const QStringList labels {QStringLiteral("Uncompressed 04‖X‖Y"),
                                     QStringLiteral("Compressed 02/03‖X"), QStringLiteral("X‖Y"),
                                     QStringLiteral("X only")};
    return labels;
}

const QStringList &keyStructureLabels()
{
    static const QStringList labels {QStringLiteral("PKCS#8 / SPKI (standard)"),
                                     QStringLiteral("PKCS#1 (RSA) / SEC1 (EC)")};
    return labels;
}

const QStringList &pythonPointFormats()
{
    static const QStringList names {QStringLiteral("uncompressed"), QStringLiteral("compressed"),
                                    QStringLiteral("xy"), QStringLiteral("x")};
    return names;
}

const QMap<QString, std::pair<QString, QString>> &pythonRawKeyModules()
{
    static const QMap<QString, std::pair<QString, QString>> modules {
        {QStringLiteral("ED25519"), {QStringLiteral("ed25519"), QStringLiteral("Ed25519")}},
        {QStringLiteral("ED448"), {QStringLiteral("ed448"), QStringLiteral("Ed448")}},
        {QStringLiteral("X25519"), {QStringLiteral("x25519"), QStringLiteral("X25519")}},
        {QStringLiteral("X448"), {QStringLiteral("x448"), QStringLiteral("X448")}}};
    return modules;
}

const QStringList partItems {QStringLiteral("Private"), QStringLiteral("Public")};

bool privateSelected(const CryptoModel &model)
{
    return model.optionText(QStringLiteral("part")) == QLatin1String("Private");
}

QString cppBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString pythonBool(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

int pointFormatIndex(const CryptoModel &model)
{
    return std::max(0,
                    static_cast<int>(pointFormatLabels().indexOf(model.optionText(QStringLiteral("point")))));
}

// The structure asked of Encode Key when it writes DER or PEM.
QString encodeStructure(const CryptoModel &model, bool privateKey)
{
    if (model.optionText(QStringLiteral("structure")) == keyStructureLabels().first())
        return privateKey ? QStringLiteral("PrivateKeyInfo") : QStringLiteral("SubjectPublicKeyInfo");
    return QStringLiteral("type-specific");
}

QByteArray keyDetails(const QByteArray &input)
{
    const PkeyPtr key = parseKey(input);
    const BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio)
        throwOpenSslError(QStringLiteral("Cannot describe the key"));
    const char *type = EVP_PKEY_get0_type_name(key.get());
    BIO_printf(bio.get(), "Type: %s, %d bits, security %d bits\n", type ? type : "",
               EVP_PKEY_get_bits(key.get()), EVP_PKEY_get_security_bits(key.get()));
    if (hasPrivateKey(key.get()))
        EVP_PKEY_print_private(bio.get(), key.get(), 0, nullptr);
    else
        EVP_PKEY_print_public(bio.get(), key.get(), 0, nullptr);
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(length));
}

QList<QByteArray> rawToKeyCompute(const CryptoModel &model, const CryptoInputs &inputs)
{
    const KeyVariant *entry = findRawKeyType(model.optionText(QStringLiteral("type")));
    if (!entry)
        throwError(QStringLiteral("Unknown key type"));
    const bool privateKey = privateSelected(model);
    const PkeyPtr key = keyFromRaw(QString::fromLatin1(entry->algorithm), QString::fromLatin1(entry->group),
                                   inputs.values.at(0), privateKey);
    return {privateKey ? exportPrivateKey(key.get(), false) : QByteArray(),
            exportPublicKey(key.get(), false)};
}

void rawToKeyCodegen(const CryptoModel &model, CodeWriter &writer)
{
    const QString type = model.optionText(QStringLiteral("type"));
    const KeyVariant *entry = findRawKeyType(type);
    if (!entry)
        return;
    const bool privateKey = privateSelected(model);
    const QString input = writer.input(0);
    const QString algorithm = QString::fromLatin1(entry->algorithm);
    const QString group = QString::fromLatin1(entry->group);
    if (writer.language == Cpp) {
        writer.helpers.insert(QStringLiteral("raw_key"));
        writer.line(
            QStringLiteral("auto [%1, %2] = raw_to_key(\"%3\", %4, %5, %6);")
                .arg(writer.output(0), writer.output(1), algorithm,
                     group.isEmpty() ? QStringLiteral("nullptr") : QStringLiteral("\"%1\"").arg(group), input,
                     cppBool(privateKey)));
        return;
    }
    QString expression;
    if (const QString curveClass = pythonCurveClass(group);
        algorithm == QLatin1String("EC") && !curveClass.isEmpty()) {
        writer.imports.insert(QStringLiteral("from cryptography.hazmat.primitives.asymmetric import ec"));
        writer.helpers.insert(QStringLiteral("raw_key"));
        expression
            = fillTemplate(u"raw_ec_key(%1, ec.%2(), %3, %4)",
                           {input, curveClass, pythonBool(privateKey), writer.literal(group.toUtf8())});
    } else if (pythonRawKeyModules().contains(algorithm)) {
        const auto &[module, prefix] = pythonRawKeyModules().value(algorithm);
        writer.imports.insert(QStringLiteral("from cryptography.hazmat.primitives.asymmetric import ")
                              + module);
        writer.helpers.insert(QStringLiteral("raw_key"));
        expression = fillTemplate(u"raw_plain_key(%1.%2%3, %4, %5, %6)",
                                  {module, prefix,
                                   privateKey ? QStringLiteral("PrivateKey") : QStringLiteral("PublicKey"),
                                   input, pythonBool(privateKey), writer.literal(algorithm.toUtf8())});
    } else {
        writeUnsupported(writer, type + QStringLiteral(" raw key import"));
        return;
    }
    writer.helpers.insert(QStringLiteral("keys"));
    writer.line(QStringLiteral("_key = ") + expression);
    writer.line(QStringLiteral("%1 = %2").arg(
        writer.output(0), privateKey ? QStringLiteral("private_der(_key)") : QStringLiteral("b\"\"")));
    writer.line(QStringLiteral("%1 = public_der(_key)").arg(writer.output(1)));
}

void encodeKeyCodegen(const CryptoModel &model, CodeWriter &writer)
{
    const bool privateKey = privateSelected(model);
    const QString input = writer.input(0);
    const QString format = model.optionText(QStringLiteral("format"));
    if (format == QLatin1String("JWK")) {
        writer.helpers.insert(QStringLiteral("jwk"));
        writeBytesAssignment(
            writer,
            QStringLiteral("key_to_jwk(%1, %2)")
                .arg(input, writer.language == Cpp ? cppBool(privateKey) : pythonBool(privateKey)),
            0);
        return;
    }
    if (writer.language == Cpp) {
        writer.helpers.insert(QStringLiteral("encode_key"));
        writeBytesAssignment(writer,
                             QStringLiteral("encode_key(%1, %2, \"%3\", \"%4\")")
                                 .arg(input, cppBool(privateKey), format, encodeStructure(model, privateKey)),
                             0);
        return;
    }
    writer.helpers.insert(QStringLiteral("keys"));
    const bool standard = model.optionText(QStringLiteral("structure")) == keyStructureLabels().first();
    const bool pem = format == QLatin1String("PEM");
    if (privateKey && standard) {
        // PKCS #8 as OpenSSL writes it, which for ML-KEM and ML-DSA is not what the package writes.
        // The element's words for a public key alone.
        const QString refusal = writer.literal(
            QStringLiteral("This key type cannot be encoded as PrivateKeyInfo %1").arg(format).toUtf8());
        writeBytesAssignment(
            writer,
            fillTemplate(u"pkcs8_private_key(%1, %2, %3)",
                         {input, pem ? QStringLiteral("True") : QStringLiteral("False"), refusal}),
            0);
        return;
    }
    if (standard) {
        // SubjectPublicKeyInfo as OpenSSL writes it, which for DH keys and explicit curves is not what
        // the package writes.
        writeBytesAssignment(
            writer, fillTemplate(pem ? u"spki_public_key(%1, pem=True)" : u"spki_public_key(%1)", {input}),
            0);
        return;
    }
    writer.helpers.insert(QStringLiteral("encode_key"));
    writeBytesAssignment(
        writer, QStringLiteral("encode_key(%1, %2, %3)").arg(input, pythonBool(privateKey), pythonBool(pem)),
        0);
}

void keyToPemCodegen(const CryptoModel &model, CodeWriter &writer)
{
    const bool privateKey = privateSelected(model);
    const QString input = writer.input(0);
    if (writer.language == Cpp) {
        writer.helpers.insert(QStringLiteral("pem"));
        writeBytesAssignment(writer, QStringLiteral("key_to_pem(%1, %2)").arg(input, cppBool(privateKey)), 0);
        return;
    }
    writer.helpers.insert(QStringLiteral("keys"));
    if (privateKey) {
        writeBytesAssignment(writer, fillTemplate(u"pkcs8_private_key(%1, pem=True)", {input}), 0);
        return;
    }
    writeBytesAssignment(writer, fillTemplate(u"spki_public_key(%1, pem=True)", {input}), 0);
}

void keyToRawCodegen(const CryptoModel &model, CodeWriter &writer)
{
    const bool privateKey = privateSelected(model);
    const int format = pointFormatIndex(model);
    writer.helpers.insert(QStringLiteral("key_raw"));
    writeBytesAssignment(
        writer,
        writer.language == Cpp
            ? QStringLiteral("key_to_raw(%1, %2, %3)")
                  .arg(writer.input(0), cppBool(privateKey), QString::number(format))
            : QStringLiteral("key_to_raw(%1, %2, \"%3\")")
                  .arg(writer.input(0), pythonBool(privateKey), pythonPointFormats().at(format)),
        0);
}

// Elements whose code is one helper call on the key input.
void addSimpleKeyTool(graph::ModelRegistry &registry, const QString &name, const QString &output,
                      const std::function<QByteArray(const QByteArray &)> &compute, const QString &helper,
                      const QString &cpp, const QString &python)
{
    CryptoNodeSpec spec;
    spec.name = name;
    spec.inputs = {QStringLiteral("Key")};
    spec.outputs = {output};
    spec.compute = [compute](CryptoModel &, const CryptoInputs &inputs) {
        return QList<QByteArray> {compute(inputs.values.at(0))};
    };
    add(registry, QStringLiteral("Key Tools"), spec,
        [helper, cpp, python](CryptoModel &, CodeWriter &writer) {
            writer.helpers.insert(helper);
            writeBytesAssignment(writer, (writer.language == Cpp ? cpp : python).arg(writer.input(0)), 0);
        });
}

} // namespace

const QList<KeyVariant> &rawKeyTypes()
{
    static const QList<KeyVariant> table = buildRawKeyTypes();
    return table;
}

QStringList rawKeyTypeLabels()
{
    QStringList labels;
    for (const KeyVariant &entry : rawKeyTypes())
        labels.append(entry.label);
    return labels;
}

const KeyVariant *findRawKeyType(const QString &label)
{
    for (const KeyVariant &entry : rawKeyTypes()) {
        if (entry.label == label)
            return &entry;
    }
    return nullptr;
}

void registerKeyTools(graph::ModelRegistry &registry)
{
    addSimpleKeyTool(
        registry, QStringLiteral("Public Key"), QStringLiteral("Public key"),
        [](const QByteArray &input) { return exportPublicKey(parseKey(input).get(), false); },
        QStringLiteral("keys"), QStringLiteral("public_key_of(%1)"), QStringLiteral("spki_public_key(%1)"));

    CryptoNodeSpec pem;
    pem.name = QStringLiteral("Key to PEM");
    pem.inputs = {QStringLiteral("Key")};
    pem.outputs = {QStringLiteral("PEM text")};
    pem.setup = [](CryptoModel &model) {
        model.addComboBox(QStringLiteral("part"), QStringLiteral("Export"), partItems,
                          QStringLiteral("Private"));
    };
    pem.compute = [](CryptoModel &model, const CryptoInputs &inputs) {
        const PkeyPtr key = parseKey(inputs.values.at(0));
        return QList<QByteArray> {privateSelected(model) ? exportPrivateKey(key.get(), true)
                                                         : exportPublicKey(key.get(), true)};
    };
    add(registry, QStringLiteral("Key Tools"), pem, keyToPemCodegen);

    addSimpleKeyTool(registry, QStringLiteral("Key Details"), QStringLiteral("Text"), keyDetails,
                     QStringLiteral("details"), QStringLiteral("key_details(%1)"),
                     QStringLiteral("describe_key(%1)"));

    CryptoNodeSpec toRaw;
    toRaw.name = QStringLiteral("Key to Raw");
    toRaw.inputs = {QStringLiteral("Key")};
    toRaw.outputs = {QStringLiteral("Raw bytes")};
    toRaw.setup = [](CryptoModel &model) {
        model.addComboBox(QStringLiteral("part"), QStringLiteral("Part"), partItems,
                          QStringLiteral("Private"));
        model.addComboBox(QStringLiteral("point"), QStringLiteral("EC point"), pointFormatLabels(),
                          pointFormatLabels().first());
    };
    toRaw.compute = [](CryptoModel &model, const CryptoInputs &inputs) {
        const PkeyPtr key = parseKey(inputs.values.at(0));
        return QList<QByteArray> {rawKeyBytes(key.get(), privateSelected(model),
                                              static_cast<PointFormat>(pointFormatIndex(model)))};
    };
    add(registry, QStringLiteral("Key Tools"), toRaw, keyToRawCodegen);

    const QStringList typeLabels = rawKeyTypeLabels();
    CryptoNodeSpec fromRaw;
    fromRaw.name = QStringLiteral("Raw to Key");
    fromRaw.inputs = {QStringLiteral("Raw bytes")};
    fromRaw.outputs = {QStringLiteral("Private key"), QStringLiteral("Public key")};
    fromRaw.setup = [typeLabels](CryptoModel &model) {
        model.addComboBox(QStringLiteral("type"), QStringLiteral("Key type"), typeLabels,
                          QStringLiteral("P-256"));
        model.addComboBox(QStringLiteral("part"), QStringLiteral("Raw bytes are"), partItems,
                          QStringLiteral("Private"));
    };
    fromRaw.compute = rawToKeyCompute;
    add(registry, QStringLiteral("Key Tools"), fromRaw, rawToKeyCodegen);

    addPkcs12Export(registry);
    addPkcs12Import(registry);
    addPrivateKeySource(registry);

    CryptoNodeSpec encode;
    encode.name = QStringLiteral("Encode Key");
    encode.inputs = {QStringLiteral("Key")};
    encode.outputs = {QStringLiteral("Encoded key")};
    encode.setup = [](CryptoModel &model) {
        model.addComboBox(QStringLiteral("part"), QStringLiteral("Part"), partItems,
                          QStringLiteral("Private"));
        model.addComboBox(QStringLiteral("structure"), QStringLiteral("Structure"), keyStructureLabels(),
                          keyStructureLabels().first());
        model.addComboBox(QStringLiteral("format"), QStringLiteral("Format"),
                          {QStringLiteral("DER"), QStringLiteral("PEM"), QStringLiteral("JWK")},
                          QStringLiteral("DER"));
    };
    encode.compute = [](CryptoModel &model, const CryptoInputs &inputs) {
        const PkeyPtr key = parseKey(inputs.values.at(0));
        const bool privateKey = privateSelected(model);
        const QString format = model.optionText(QStringLiteral("format"));
        if (format == QLatin1String("JWK"))
            return QList<QByteArray> {keyToJwk(key.get(), privateKey)};
        return QList<QByteArray> {
            encodeKey(key.get(), privateKey, format, encodeStructure(model, privateKey))};
    };
    add(registry, QStringLiteral("Key Tools"), encode, encodeKeyCodegen);
}
