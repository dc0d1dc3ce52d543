#include "OpenSslHelpers.h"

#include <openssl/err.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

void throwOpenSslError(const QString &message)
{
    QStringList reasons;
    while (const unsigned long code = ERR_get_error()) {
        QString text;
        if (const char *reason = ERR_reason_error_string(code)) {
            text = QString::fromUtf8(reason);
        } else {
            char buffer[256];
            ERR_error_string_n(code, buffer, sizeof buffer);
            text = QString::fromUtf8(buffer);
        }
        if (!reasons.contains(text))
            reasons.append(text);
    }
    const QString full = reasons.isEmpty()
        ? message
        : message + QStringLiteral(" (") + reasons.join(QStringLiteral("; ")) + QLatin1Char(')');
    throw std::runtime_error(full.toStdString());
}

ErrorQueueMark::ErrorQueueMark()
{
    ERR_set_mark();
}

ErrorQueueMark::~ErrorQueueMark()
{
    ERR_pop_to_mark();
}

void throwError(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

void freeOpenSslBuffer(void *buffer)
{
    OPENSSL_free(buffer);
}

namespace {

OSSL_PROVIDER *defaultProvider = nullptr;
OSSL_PROVIDER *legacyProvider = nullptr;

// The legacy provider keeps a child library context until it is unloaded; unloaded here,
// before OpenSSL's own clean-up at exit, nothing of either provider outlives the process.
void unloadProviders()
{
    for (OSSL_PROVIDER **provider : {&legacyProvider, &defaultProvider}) {
        if (*provider)
            OSSL_PROVIDER_unload(*provider);
        *provider = nullptr;
    }
}

} // namespace

void loadProviders()
{
    if (!defaultProvider) {
        // Both stay loaded for the life of the process; a missing legacy provider leaves no trace.
        defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
        legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
        // OpenSSL registered its own exit handler when it initialised, before this one, so
        // this one runs first.
        std::atexit(unloadProviders);
    }
    ERR_clear_error();
}

BignumPtr bnParam(EVP_PKEY *key, const char *name)
{
    BIGNUM *value = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &value) != 1)
        return {};
    return BignumPtr(value);
}

QString keyTypeName(EVP_PKEY *key)
{
    const char *name = EVP_PKEY_get0_type_name(key);
    return QString::fromLatin1(name ? name : "");
}

QByteArray randomBytes(int n)
{
    QByteArray bytes(std::max(n, 0), Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), static_cast<int>(bytes.size())) != 1)
        throwOpenSslError(QStringLiteral("RAND_bytes failed"));
    return bytes;
}

namespace {

QStringList sortedUnique(QStringList names)
{
    names.removeDuplicates();
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QStringList collectCipherNames()
{
    QStringList names;
    EVP_CIPHER_do_all_provided(
        nullptr,
        [](EVP_CIPHER *cipher, void *list) {
            if (const char *name = EVP_CIPHER_get0_name(cipher))
                static_cast<QStringList *>(list)->append(QString::fromUtf8(name));
        },
        &names);
    return sortedUnique(names);
}

QStringList collectDigestNames()
{
    QStringList names;
    EVP_MD_do_all_provided(
        nullptr,
        [](EVP_MD *md, void *list) {
            const char *name = EVP_MD_get0_name(md);
            if (name && qstrcmp(name, "NULL") != 0)
                static_cast<QStringList *>(list)->append(QString::fromUtf8(name));
        },
        &names);
    return sortedUnique(names);
}

QStringList collectMacNames()
{
    QStringList names;
    EVP_MAC_do_all_provided(
        nullptr,
        [](EVP_MAC *mac, void *list) {
            if (const char *name = EVP_MAC_get0_name(mac))
                static_cast<QStringList *>(list)->append(QString::fromUtf8(name));
        },
        &names);
    return sortedUnique(names);
}

} // namespace

QStringList cipherNames()
{
    static const QStringList names = collectCipherNames();
    return names;
}

QStringList digestNames()
{
    static const QStringList names = collectDigestNames();
    return names;
}

QStringList macNames()
{
    static const QStringList names = collectMacNames();
    return names;
}

CipherPtr fetchCipher(const QString &name)
{
    const QString message = QStringLiteral("Cipher %1 is not available").arg(name);
    CipherPtr cipher(EVP_CIPHER_fetch(nullptr, name.toUtf8().constData(), nullptr));
    if (!cipher)
        throwOpenSslError(message);
    return cipher;
}

MdPtr fetchDigest(const QString &name)
{
    const QString message = QStringLiteral("Digest %1 is not available").arg(name);
    MdPtr md(EVP_MD_fetch(nullptr, name.toUtf8().constData(), nullptr));
    if (!md)
        throwOpenSslError(message);
    return md;
}

bool kdfAvailable(const char *name)
{
    const ErrorQueueMark probe;
    const KdfPtr kdf(EVP_KDF_fetch(nullptr, name, nullptr));
    return kdf != nullptr;
}

bool digestHasNoLength(const QString &name)
{
    const ErrorQueueMark probe;
    const MdPtr md(EVP_MD_fetch(nullptr, name.toUtf8().constData(), nullptr));
    return md && (EVP_MD_get_flags(md.get()) & EVP_MD_FLAG_XOF) != 0 && EVP_MD_get_size(md.get()) <= 0;
}

bool keyTypeAvailable(const char *name)
{
    const ErrorQueueMark probe;
    const KeyMgmtPtr keyManagement(EVP_KEYMGMT_fetch(nullptr, name, nullptr));
    return keyManagement != nullptr;
}
