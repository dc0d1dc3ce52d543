#include "CryptoNodes.h"
#include "ElementRegistration.h"
#include "HashMacKdfNodes.h"
#include "elements/code/CodeWriter.h"
#include "elements/code/PythonNames.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/OptionKeys.h"
#include "elements/model/ValueSizeLimit.h"
#include "theme/Constants.h"

#include <QSpinBox>

#include <openssl/core_names.h>
#include <openssl/err.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

const QString iterKey = QStringLiteral("iter");
const QString modeKey = QStringLiteral("mode");
const QString log2nKey = QStringLiteral("log2n");
const QString rKey = QStringLiteral("r");
const QString pKey = QStringLiteral("p");
const QString variantKey = QStringLiteral("variant");
const QString memoryKey = QStringLiteral("memory");
const QString lanesKey = QStringLiteral("lanes");
const QString extractOnly = QStringLiteral("EXTRACT_ONLY");

using Parameters = std::vector<OSSL_PARAM>;

// The program's own hash class for a digest that the package's KDFs do not take (SHA-256/192):
// the KDF is then written with hmac and that class. Empty for every other digest.
QString hmacKdfDigest(CodeWriter &writer, const QString &packageHash, const QString &digest)
{
    if (!packageHash.isEmpty() || digest != QLatin1String("SHA2-256/192"))
        return {};
    writer.helpers.insert(QStringLiteral("hmac_kdf"));
    return hmacDigestArgument(writer, digest);
}

// 255 SHA-256 lengths: the bound of a digest without a fixed length, which HKDF refuses anyway.
constexpr int hkdfDefaultLengthLimit = 8160;
constexpr int argon2LargestMemory = 4194304; // 4 GiB in KiB

QByteArray deriveKdf(const char *name, Parameters parameters, int length)
{
    const QString kdfName = QString::fromLatin1(name);
    const KdfPtr kdf(EVP_KDF_fetch(nullptr, name, nullptr));
    if (!kdf)
        throwOpenSslError(QStringLiteral("%1 is not available").arg(kdfName));
    const KdfCtxPtr context(EVP_KDF_CTX_new(kdf.get()));
    parameters.push_back(OSSL_PARAM_construct_end());
    QByteArray key(length, '\0');
    if (!context
        || EVP_KDF_derive(context.get(), reinterpret_cast<unsigned char *>(key.data()),
                          static_cast<size_t>(key.size()), parameters.data())
            != 1)
        throwOpenSslError(QStringLiteral("%1 derivation failed").arg(kdfName));
    return key;
}

// OpenSSL only reads the parameters it is given to set.
OSSL_PARAM octets(const char *key, const QByteArray &bytes)
{
    return OSSL_PARAM_construct_octet_string(key, const_cast<char *>(bytes.constData()),
                                             static_cast<size_t>(bytes.size()));
}

OSSL_PARAM utf8(const char *key, QByteArray &text)
{
    return OSSL_PARAM_construct_utf8_string(key, text.data(), 0);
}

// Each of these settings multiplies the cost of one derivation: the element derives once
// the user has finished typing a value, not after each digit. The tool tip names the bound
// on their product.
QSpinBox *addCostSpinBox(CryptoModel &model, const QString &key, const QString &label, int minimum,
                         int maximum, int value, const QString &limitText = QString())
{
    QSpinBox *box = model.addSpinBox(key, label, minimum, maximum, value);
    box->setKeyboardTracking(false);
    if (!limitText.isEmpty())
        box->setToolTip(limitText);
    return box;
}

QString limitTip(const QString &product, qint64 limit)
{
    return QStringLiteral("%1 may be at most %2, so that one derivation takes seconds, not hours")
        .arg(product, QString::number(limit));
}

void requireWork(const QString &what, qint64 work, qint64 bound)
{
    const qint64 limit = allowedWork(bound);
    if (work > limit)
        throw LimitExceeded(QStringLiteral("%1 = %2 is above the limit of %3")
                                .arg(what, QString::number(work), QString::number(limit))
                                .toStdString());
}

int hkdfLength(CryptoModel &model, const QString &digest)
{
    if (model.optionText(modeKey) != extractOnly)
        return model.optionInt(lengthKey);
    return std::max(EVP_MD_get_size(fetchDigest(digest).get()), 0);
}

// The digest's size while generating code; 32 when the digest cannot be fetched.
int hkdfCodeLength(CryptoModel &model, const QString &digest, int &digestSize)
{
    const ErrorQueueMark probe;
    const MdPtr md(EVP_MD_fetch(nullptr, digest.toUtf8().constData(), nullptr));
    digestSize = md ? EVP_MD_get_size(md.get()) : 32;
    return model.optionText(modeKey) == extractOnly ? digestSize : model.optionInt(lengthKey);
}

void registerPbkdf2(graph::ModelRegistry &registry)
{
    CryptoNodeSpec spec;
    spec.name = QStringLiteral("PBKDF2");
    spec.inputs = {QStringLiteral("Password"), QStringLiteral("Salt")};
    spec.outputs = {QStringLiteral("Key")};
    spec.setup = [](CryptoModel &model) {
        model.addComboBox(digestKey, QStringLiteral("Digest"), digestNames(), defaultDigestName);
        const QString tip = limitTip(QStringLiteral("Iterations × output blocks (output bytes ÷ digest size, "
                                                    "rounded up)"),
                                     pbkdf2WorkLimit);
        addCostSpinBox(model, iterKey, QStringLiteral("Iterations"), 1, 100000000, 10000, tip);
        addCostSpinBox(model, lengthKey, QStringLiteral("Output bytes"), 1, 4096, 32, tip);
    };
    spec.compute = [](CryptoModel &model, const CryptoInputs &inputs) {
        QByteArray digest = model.optionText(digestKey).toUtf8();
        uint64_t iterations = static_cast<uint64_t>(model.optionInt(iterKey));
        const int digestSize = std::max(EVP_MD_get_size(fetchDigest(model.optionText(digestKey)).get()), 1);
        const qint64 blocks = (model.optionInt(lengthKey) + digestSize - 1) / digestSize;
        requireWork(QStringLiteral("PBKDF2 work of %1 iterations × %2 output blocks")
                        .arg(QString::number(iterations), QString::number(blocks)),
                    qint64(iterations) * blocks, pbkdf2WorkLimit);
        int pkcs5 = 1; // PKCS #5 mode: no SP 800-132 lower bounds
        Parameters parameters {octets(OSSL_KDF_PARAM_PASSWORD, inputs.values.at(0)),
                               octets(OSSL_KDF_PARAM_SALT, inputs.values.at(1)),
                               utf8(OSSL_KDF_PARAM_DIGEST, digest),
                               OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &iterations),
                               OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &pkcs5)};
        return QList<QByteArray> {deriveKdf("PBKDF2", std::move(parameters), model.optionInt(lengthKey))};
    };
    add(registry, QStringLiteral("KDF"), spec, [](CryptoModel &model, CodeWriter &writer) {
        const QString digest = model.optionText(digestKey);
        const QString iterations = QString::number(model.optionInt(iterKey));
        const QString length = QString::number(model.optionInt(lengthKey));
        if (writer.language == Cpp) {
            writeLegacyProviderLoad(writer, {digest}, {});
            writer.helpers.insert(QStringLiteral("kdf"));
            writeBytesAssignment(
                writer,
                QStringLiteral("kdf(\"PBKDF2\", %1, Params().octets(\"pass\", %2).octets(\"salt\", "
                               "%3).utf8(\"digest\", \"%4\").u64(\"iter\", %5).i32(\"pkcs5\", 1))")
                    .arg(length, writer.input(0), writer.input(1), digest, iterations),
                0);
            return;
        }
        const QString algorithm = pythonHash(writer, digest);
        if (const QString hmacDigest = hmacKdfDigest(writer, algorithm, digest); !hmacDigest.isEmpty()) {
            writeBytesAssignment(
                writer,
                fillTemplate(u"hmac_pbkdf2(%1, %2, %3, %4, %5)",
                             {hmacDigest, writer.input(0), writer.input(1), iterations, length}),
                0);
            return;
        }
        if (algorithm.isEmpty()) {
            writeUnsupported(writer, QStringLiteral("PBKDF2 with ") + digest);
            return;
        }
        writer.imports.insert(
            QStringLiteral("from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC"));
        writeBytesAssignment(
            writer,
            QStringLiteral("PBKDF2HMAC(algorithm=%1, length=%2, salt=%3, iterations=%4).derive(%5)")
                .arg(algorithm, length, writer.input(1), iterations, writer.input(0)),
            0);
    });
}

void registerHkdf(graph::ModelRegistry &registry)
{
    CryptoNodeSpec spec;
    spec.name = QStringLiteral("HKDF");
    spec.inputs = {QStringLiteral("Input key"), QStringLiteral("Salt?"), QStringLiteral("Info?")};
    spec.outputs = {QStringLiteral("Key")};
    spec.setup = [](CryptoModel &model) {
        model.addComboBox(digestKey, QStringLiteral("Digest"), digestNames(), defaultDigestName);
        model.addComboBox(modeKey, QStringLiteral("Mode"),
                          {QStringLiteral("EXTRACT_AND_EXPAND"), extractOnly, QStringLiteral("EXPAND_ONLY")},
                          QStringLiteral("EXTRACT_AND_EXPAND"));
        model.addSpinBox(lengthKey, QStringLiteral("Output bytes"), 1, hkdfDefaultLengthLimit, 32);
    };
    spec.bounds = [](CryptoModel &model) {
        const int limit = hkdfLengthLimit(model.optionText(digestKey));
        model.setSpinRange(lengthKey, 1, limit > 0 ? limit : hkdfDefaultLengthLimit);
    };
    spec.compute = [](CryptoModel &model, const CryptoInputs &inputs) {
        const QString digestName = model.optionText(digestKey);
        QByteArray digest = digestName.toUtf8();
        QByteArray mode = model.optionText(modeKey).toUtf8();
        Parameters parameters {octets(OSSL_KDF_PARAM_KEY, inputs.values.at(0)),
                               utf8(OSSL_KDF_PARAM_DIGEST, digest), utf8(OSSL_KDF_PARAM_MODE, mode)};
        if (inputs.present.at(1))
            parameters.push_back(octets(OSSL_KDF_PARAM_SALT, inputs.values.at(1)));
        if (inputs.present.at(2))
            parameters.push_back(octets(OSSL_KDF_PARAM_INFO, inputs.values.at(2)));
        const int length = hkdfLength(model, digestName);
        return QList<QByteArray> {deriveKdf("HKDF", std::move(parameters), length)};
    };
    add(registry, QStringLiteral("KDF"), spec, [](CryptoModel &model, CodeWriter &writer) {
        const QString digest = model.optionText(digestKey);
        const QString mode = model.optionText(modeKey);
        int digestSize = 0;
        const QString length = QString::number(hkdfCodeLength(model, digest, digestSize));
        if (writer.language == Cpp) {
            writeLegacyProviderLoad(writer, {digest}, {});
            QString parameters
                = QStringLiteral("Params().octets(\"key\", %1).utf8(\"digest\", \"%2\").utf8(\"mode\", "
                                 "\"%3\")")
                      .arg(writer.input(0), digest, mode);
            if (writer.hasInput(1))
                parameters += QStringLiteral(".octets(\"salt\", %1)").arg(writer.input(1));
            if (writer.hasInput(2))
                parameters += QStringLiteral(".octets(\"info\", %1)").arg(writer.input(2));
            writer.helpers.insert(QStringLiteral("kdf"));
            writeBytesAssignment(writer, QStringLiteral("kdf(\"HKDF\", %1, %2)").arg(length, parameters), 0);
            return;
        }
        if (mode == extractOnly) {
            const QString argument = hmacDigestArgument(writer, digest);
            if (argument.isEmpty()) {
                writeUnsupported(writer, QStringLiteral("HKDF with ") + digest);
                return;
            }
            writer.imports.insert(QStringLiteral("import hmac"));
            writer.comment(QStringLiteral("HKDF-Extract is HMAC(salt, key); a missing salt is all zeros"));
            const QString salt
                = writer.hasInput(1) ? writer.input(1) : QStringLiteral("bytes(%1)").arg(digestSize);
            writeBytesAssignment(
                writer, fillTemplate(u"hmac.new(%1, %2, %3).digest()", {salt, writer.input(0), argument}), 0);
            return;
        }
        const QString algorithm = pythonHash(writer, digest);
        const QString salt = writer.hasInput(1) ? writer.input(1) : QStringLiteral("None");
        const QString info = writer.hasInput(2) ? writer.input(2) : QStringLiteral("None");
        if (const QString hmacDigest = hmacKdfDigest(writer, algorithm, digest); !hmacDigest.isEmpty()) {
            const bool expandOnly = mode == QLatin1String("EXPAND_ONLY");
            writeBytesAssignment(
                writer,
                fillTemplate(u"hmac_hkdf(%1, %2, %3, %4, %5%6)",
                             {hmacDigest, writer.input(0), expandOnly ? QStringLiteral("None") : salt, info,
                              length, expandOnly ? QStringLiteral(", extract=False") : QString()}),
                0);
            return;
        }
        if (algorithm.isEmpty()) {
            writeUnsupported(writer, QStringLiteral("HKDF with ") + digest);
            return;
        }
        if (mode == QLatin1String("EXPAND_ONLY")) {
            writer.imports.insert(
                QStringLiteral("from cryptography.hazmat.primitives.kdf.hkdf import HKDFExpand"));
            writeBytesAssignment(writer,
                                 QStringLiteral("HKDFExpand(algorithm=%1, length=%2, info=%3).derive(%4)")
                                     .arg(algorithm, length, info, writer.input(0)),
                                 0);
        } else {
            writer.imports.insert(QStringLiteral("from cryptography.hazmat.primitives.kdf.hkdf import HKDF"));
            writeBytesAssignment(writer,
                                 QStringLiteral("HKDF(algorithm=%1, length=%2, salt=%3, info=%4).derive(%5)")
                                     .arg(algorithm, length, salt, info, writer.input(0)),
                                 0);
        }
    });
}

void registerScrypt(graph::ModelRegistry &registry)
{
    CryptoNodeSpec spec;
    spec.name = QStringLiteral("scrypt");
    spec.inputs = {QStringLiteral("Password"), QStringLiteral("Salt")};
    spec.outputs = {QStringLiteral("Key")};
    spec.setup = [](CryptoModel &model) {
        const QString tip = limitTip(QStringLiteral("N × r × p"), scryptWorkLimit);
        addCostSpinBox(model, log2nKey, QStringLiteral("log2(N)"), 1, 22, 14, tip);
        addCostSpinBox(model, rKey, QStringLiteral("r"), 1, 64, 8, tip);
        addCostSpinBox(model, pKey, QStringLiteral("p"), 1, 64, 1, tip);
        addCostSpinBox(model, lengthKey, QStringLiteral("Output bytes"), 1, 4096, 32);
    };
    spec.compute = [](CryptoModel &model, const CryptoInputs &inputs) {
        uint64_t n = uint64_t(1) << model.optionInt(log2nKey);
        uint32_t r = static_cast<uint32_t>(model.optionInt(rKey));
        uint32_t p = static_cast<uint32_t>(model.optionInt(pKey));
        // RFC 7914 §2: N must be less than 2^(128·r/8); OpenSSL refuses more with a message about
        // memory that does not name the rule.
        if (const int largest = scryptLargestLog2N(model.optionInt(rKey));
            model.optionInt(log2nKey) > largest)
            throwError(
                QStringLiteral("scrypt needs N < 2^(16\u00b7r) (RFC 7914): with r = %1, log2(N) may be "
                               "at most %2")
                    .arg(QString::number(r), QString::number(largest)));
        requireWork(QStringLiteral("scrypt work N × r × p"), qint64(n) * r * p, scryptWorkLimit);
        Parameters parameters {octets(OSSL_KDF_PARAM_PASSWORD, inputs.values.at(0)),
                               octets(OSSL_KDF_PARAM_SALT, inputs.values.at(1)),
                               OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_N, &n),
                               OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_R, &r),
                               OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_P, &p)};
        return QList<QByteArray> {deriveKdf("SCRYPT", std::move(parameters), model.optionInt(lengthKey))};
    };
    add(registry, QStringLiteral("KDF"), spec, [](CryptoModel &model, CodeWriter &writer) {
        const QString n = QString::number(quint64(1) << model.optionInt(log2nKey));
        const QString r = QString::number(model.optionInt(rKey));
        const QString p = QString::number(model.optionInt(pKey));
        const QString length = QString::number(model.optionInt(lengthKey));
        if (writer.language == Cpp) {
            writer.helpers.insert(QStringLiteral("kdf"));
            writeBytesAssignment(
                writer,
                QStringLiteral("kdf(\"SCRYPT\", %1, Params().octets(\"pass\", %2).octets(\"salt\", "
                               "%3).u64(\"n\", %4).u32(\"r\", %5).u32(\"p\", %6))")
                    .arg(length, writer.input(0), writer.input(1), n, r, p),
                0);
            return;
        }
        writer.imports.insert(QStringLiteral("from cryptography.hazmat.primitives.kdf.scrypt import Scrypt"));
        writeBytesAssignment(writer,
                             QStringLiteral("Scrypt(salt=%1, length=%2, n=%3, r=%4, p=%5).derive(%6)")
                                 .arg(writer.input(1), length, n, r, p, writer.input(0)),
                             0);
    });
}

void registerArgon2(graph::ModelRegistry &registry, const QStringList &variants)
{
    CryptoNodeSpec spec;
    spec.name = QStringLiteral("Argon2");
    spec.inputs = {QStringLiteral("Password"), QStringLiteral("Salt"), QStringLiteral("Secret?"),
                   QStringLiteral("Associated data?")};
    spec.outputs = {QStringLiteral("Key")};
    spec.setup = [variants](CryptoModel &model) {
        model.addComboBox(variantKey, QStringLiteral("Variant"), variants, variants.value(0));
        const QString tip = limitTip(QStringLiteral("Memory KiB × iterations"), argon2WorkLimit);
        addCostSpinBox(model, iterKey, QStringLiteral("Iterations"), 1, 1000, 2, tip);
        addCostSpinBox(model, memoryKey, QStringLiteral("Memory KiB"), argon2MemoryPerLane,
                       argon2LargestMemory, 19456, tip);
        addCostSpinBox(model, lanesKey, QStringLiteral("Lanes"), 1, 64, 1);
        addCostSpinBox(model, lengthKey, QStringLiteral("Output bytes"), 4, 4096, 32);
    };
    spec.bounds = [](CryptoModel &model) {
        model.setSpinRange(memoryKey, argon2MemoryPerLane * model.optionInt(lanesKey), argon2LargestMemory);
    };
    spec.compute = [](CryptoModel &model, const CryptoInputs &inputs) {
        const QByteArray variant = model.optionText(variantKey).toLatin1();
        uint32_t iterations = static_cast<uint32_t>(model.optionInt(iterKey));
        uint32_t memory = static_cast<uint32_t>(model.optionInt(memoryKey));
        uint32_t lanes = static_cast<uint32_t>(model.optionInt(lanesKey));
        uint32_t threads = 1;
        // RFC 9106 §3.1: a salt of at least 8 bytes; OpenSSL's message would not say so.
        if (inputs.values.at(1).size() < argon2ShortestSalt)
            throwError(
                QStringLiteral("Argon2 needs a salt of at least %1 bytes (RFC 9106), got %2")
                    .arg(QString::number(argon2ShortestSalt), QString::number(inputs.values.at(1).size())));
        requireWork(QStringLiteral("Argon2 work of %1 KiB × %2 iterations")
                        .arg(QString::number(memory), QString::number(iterations)),
                    qint64(memory) * iterations, argon2WorkLimit);
        Parameters parameters {octets(OSSL_KDF_PARAM_PASSWORD, inputs.values.at(0)),
                               octets(OSSL_KDF_PARAM_SALT, inputs.values.at(1)),
                               OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_ITER, &iterations),
                               OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_ARGON2_MEMCOST, &memory),
                               OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_ARGON2_LANES, &lanes),
                               OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_THREADS, &threads)};
        if (inputs.present.at(2))
            parameters.push_back(octets(OSSL_KDF_PARAM_SECRET, inputs.values.at(2)));
        if (inputs.present.at(3))
            parameters.push_back(octets(OSSL_KDF_PARAM_ARGON2_AD, inputs.values.at(3)));
        return QList<QByteArray> {
            deriveKdf(variant.constData(), std::move(parameters), model.optionInt(lengthKey))};
    };
    add(registry, QStringLiteral("KDF"), spec, [](CryptoModel &model, CodeWriter &writer) {
        const QString variant = model.optionText(variantKey);
        const QString iterations = QString::number(model.optionInt(iterKey));
        const QString memory = QString::number(model.optionInt(memoryKey));
        const QString lanes = QString::number(model.optionInt(lanesKey));
        const QString length = QString::number(model.optionInt(lengthKey));
        if (writer.language == Cpp) {
            QString parameters
                = QStringLiteral("Params().octets(\"pass\", %1).octets(\"salt\", %2).u32(\"iter\", "
                                 "%3).u32(\"memcost\", %4).u32(\"lanes\", %5).u32(\"threads\", 1)")
                      .arg(writer.input(0), writer.input(1), iterations, memory, lanes);
            if (writer.hasInput(2))
                parameters += QStringLiteral(".octets(\"secret\", %1)").arg(writer.input(2));
            if (writer.hasInput(3))
                parameters += QStringLiteral(".octets(\"ad\", %1)").arg(writer.input(3));
            writer.helpers.insert(QStringLiteral("kdf"));
            writeBytesAssignment(writer,
                                 QStringLiteral("kdf(\"%1\", %2, %3)").arg(variant, length, parameters), 0);
            return;
        }
        if (variant != QLatin1String("ARGON2ID")) {
            writeUnsupported(writer, variant);
            return;
        }
        writer.imports.insert(
            QStringLiteral("from cryptography.hazmat.primitives.kdf.argon2 import Argon2id"));
        const QString ad = writer.hasInput(3) ? writer.input(3) : QStringLiteral("None");
        const QString secret = writer.hasInput(2) ? writer.input(2) : QStringLiteral("None");
        writeBytesAssignment(
            writer,
            QStringLiteral("Argon2id(salt=%1, length=%2, iterations=%3, lanes=%4, memory_cost=%5, "
                           "ad=%6, secret=%7).derive(%8)")
                .arg(writer.input(1), length, iterations, lanes, memory, ad, secret, writer.input(0)),
            0);
    });
}

} // namespace

void registerKdfs(graph::ModelRegistry &registry)
{
    if (kdfAvailable("PBKDF2"))
        registerPbkdf2(registry);
    if (kdfAvailable("HKDF"))
        registerHkdf(registry);
    if (kdfAvailable("SCRYPT"))
        registerScrypt(registry);
    QStringList variants;
    for (const char *variant : {"ARGON2ID", "ARGON2I", "ARGON2D"}) {
        if (kdfAvailable(variant))
            variants.append(QString::fromLatin1(variant));
    }
    if (!variants.isEmpty())
        registerArgon2(registry, variants);
}
