#include "CryptoNodes.h"
#include "ElementRegistration.h"
#include "HashMacKdfNodes.h"
#include "elements/code/CodeWriter.h"
#include "elements/code/MacEmitter.h"
#include "elements/model/MacFeatures.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/OptionKeys.h"
#include "theme/Constants.h"

#include <QSpinBox>

#include <algorithm>

#include <openssl/core_names.h>
#include <openssl/err.h>

namespace {

const QString cipherKey = QStringLiteral("cipher");
const QString sizeKey = QStringLiteral("size");

void macSetup(CryptoModel &model, const MacFeatures &features)
{
    if (features.usesDigest)
        model.addComboBox(digestKey, QStringLiteral("Digest"), digestNames(), defaultDigestName);
    if (features.usesCipher) {
        model.addComboBox(cipherKey, QStringLiteral("Cipher"), cipherNames(),
                          features.name == QLatin1String("GMAC") ? QStringLiteral("AES-128-GCM")
                                                                 : QStringLiteral("AES-128-CBC"));
    }
    if (features.hasSize) {
        QSpinBox *size
            = model.addSpinBox(sizeKey, QStringLiteral("Output bytes"), 0, macSizeLimit(features.name), 0);
        size->setSpecialValueText(QStringLiteral("default"));
        if (const QList<int> choices = macSizeChoices(features.name); !choices.isEmpty())
            model.setSpinChoices(sizeKey, choices);
    }
}

void *octets(const QByteArray &bytes)
{
    // OpenSSL only reads parameters it is given to set.
    return const_cast<char *>(bytes.constData());
}

QList<QByteArray> macCompute(CryptoModel &model, const CryptoInputs &inputs, const MacFeatures &features)
{
    // Left to itself OpenSSL would draw a random IV, so each evaluation would give another MAC.
    if (features.ivInput >= 0 && !inputs.present.at(features.ivInput))
        throwError(QStringLiteral("%1 needs an IV: connect the IV input").arg(features.name));

    const MacPtr mac(EVP_MAC_fetch(nullptr, features.name.toUtf8().constData(), nullptr));
    if (!mac)
        throwOpenSslError(QStringLiteral("%1 is not available").arg(features.name));
    const MacCtxPtr context(EVP_MAC_CTX_new(mac.get()));

    QByteArray digest = model.optionText(digestKey).toUtf8();
    QByteArray cipher = model.optionText(cipherKey).toUtf8();
    size_t size = static_cast<size_t>(std::max(model.optionInt(sizeKey), 0));

    OSSL_PARAM parameters[6];
    int count = 0;
    if (features.usesDigest)
        parameters[count++] = OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest.data(), 0);
    if (features.usesCipher)
        parameters[count++] = OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, cipher.data(), 0);
    if (features.ivInput >= 0 && inputs.present.at(features.ivInput)) {
        const QByteArray &iv = inputs.values.at(features.ivInput);
        parameters[count++] = OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_IV, octets(iv),
                                                                static_cast<size_t>(iv.size()));
    }
    if (features.customInput >= 0 && inputs.present.at(features.customInput)) {
        const QByteArray &custom = inputs.values.at(features.customInput);
        parameters[count++] = OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_CUSTOM, octets(custom),
                                                                static_cast<size_t>(custom.size()));
    }
    if (features.hasSize && size > 0)
        parameters[count++] = OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size);
    parameters[count] = OSSL_PARAM_construct_end();

    const QByteArray &key = inputs.values.at(0);
    if (!context
        || EVP_MAC_init(context.get(), reinterpret_cast<const unsigned char *>(key.constData()),
                        static_cast<size_t>(key.size()), parameters)
            != 1)
        throwOpenSslError(
            QStringLiteral("Cannot initialise %1 (check key length and parameters)").arg(features.name));

    const QString failed = QStringLiteral("%1 failed").arg(features.name);
    const QByteArray &data = inputs.values.at(1);
    size_t length = 0;
    if (EVP_MAC_update(context.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                       static_cast<size_t>(data.size()))
            != 1
        || EVP_MAC_final(context.get(), nullptr, &length, 0) != 1)
        throwOpenSslError(failed);
    QByteArray result(static_cast<qsizetype>(length), '\0');
    if (EVP_MAC_final(context.get(), reinterpret_cast<unsigned char *>(result.data()), &length,
                      static_cast<size_t>(result.size()))
        != 1)
        throwOpenSslError(failed);
    result.truncate(static_cast<qsizetype>(length));
    return {result};
}

void macCodegen(CryptoModel &model, CodeWriter &writer, const MacFeatures &features)
{
    // Left to itself OpenSSL would draw an IV, and the program would not compute what the element shows.
    if (features.ivInput >= 0 && !writer.hasInput(features.ivInput)) {
        writeFailure(writer, QStringLiteral("%1 needs an IV: connect the IV input").arg(features.name));
        return;
    }
    if (writer.language != Cpp) {
        writePythonMac(model, writer, features, features.ivInput);
        return;
    }
    const QString digest = model.optionText(digestKey);
    const QString cipher = model.optionText(cipherKey);
    writeLegacyProviderLoad(writer, {digest}, {cipher});

    QString parameters = QStringLiteral("Params()");
    if (features.usesDigest)
        parameters += fillTemplate(u".utf8(\"digest\", \"%1\")", {digest});
    if (features.usesCipher)
        parameters += fillTemplate(u".utf8(\"cipher\", \"%1\")", {cipher});
    if (features.ivInput >= 0 && writer.hasInput(features.ivInput))
        parameters += fillTemplate(u".octets(\"iv\", %1)", {writer.input(features.ivInput)});
    if (features.customInput >= 0 && writer.hasInput(features.customInput))
        parameters += fillTemplate(u".octets(\"custom\", %1)", {writer.input(features.customInput)});
    const int size = model.optionInt(sizeKey);
    if (features.hasSize && size > 0)
        parameters += fillTemplate(u".size(\"size\", %1)", {QString::number(size)});

    writer.helpers.insert(QStringLiteral("mac"));
    if (features.name == QLatin1String("CMAC"))
        writer.line(fillTemplate(u"cmac_cipher(%1);", {writer.literal(cipher.toUtf8())}));
    writeBytesAssignment(writer,
                         fillTemplate(u"mac(\"%1\", %2, %3, %4)",
                                      {features.name, writer.input(0), writer.input(1), parameters}),
                         0);
}

} // namespace

void registerMacs(graph::ModelRegistry &registry)
{
    for (const QString &name : macNames()) {
        const MacPtr mac(EVP_MAC_fetch(nullptr, name.toUtf8().constData(), nullptr));
        if (!mac)
            continue;
        MacFeatures features;
        features.name = name;
        QStringList inputs {QStringLiteral("Key"), QStringLiteral("Data")};
        if (const OSSL_PARAM *settable = EVP_MAC_settable_ctx_params(mac.get())) {
            const auto settableParameter
                = [settable](const char *key) { return OSSL_PARAM_locate_const(settable, key) != nullptr; };
            features.usesDigest = settableParameter(OSSL_MAC_PARAM_DIGEST);
            features.usesCipher = settableParameter(OSSL_MAC_PARAM_CIPHER);
            features.hasSize = settableParameter(OSSL_MAC_PARAM_SIZE);
            if (settableParameter(OSSL_MAC_PARAM_IV)) {
                features.ivInput = int(inputs.size());
                inputs.append(QStringLiteral("IV?"));
            }
            if (settableParameter(OSSL_MAC_PARAM_CUSTOM)) {
                features.customInput = int(inputs.size());
                inputs.append(QStringLiteral("Customization?"));
            }
        }

        CryptoNodeSpec spec;
        spec.name = name;
        spec.inputs = inputs;
        spec.outputs = {QStringLiteral("MAC")};
        spec.setup = [features](CryptoModel &model) { macSetup(model, features); };
        spec.compute = [features](CryptoModel &model, const CryptoInputs &values) {
            return macCompute(model, values, features);
        };
        add(registry, QStringLiteral("MAC"), spec,
            [features](CryptoModel &model, CodeWriter &writer) { macCodegen(model, writer, features); });
    }
    ERR_clear_error();
}
