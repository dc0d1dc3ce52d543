#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <openssl/bn.h>
#include <openssl/decoder.h>
#include <openssl/ec.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>
#include <openssl/params.h>

#include <memory>

// Owning handles: every OpenSSL object element code creates lives in one of these,
// so each path, errors included, releases it with its own free function.
template<auto Free> struct OsslDeleter
{
    template<class T> void operator()(T *object) const { Free(object); }
};

using PkeyPtr = std::unique_ptr<EVP_PKEY, OsslDeleter<EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, OsslDeleter<EVP_PKEY_CTX_free>>;
using MdPtr = std::unique_ptr<EVP_MD, OsslDeleter<EVP_MD_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, OsslDeleter<EVP_MD_CTX_free>>;
using CipherPtr = std::unique_ptr<EVP_CIPHER, OsslDeleter<EVP_CIPHER_free>>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, OsslDeleter<EVP_CIPHER_CTX_free>>;
using MacPtr = std::unique_ptr<EVP_MAC, OsslDeleter<EVP_MAC_free>>;
using MacCtxPtr = std::unique_ptr<EVP_MAC_CTX, OsslDeleter<EVP_MAC_CTX_free>>;
using KdfPtr = std::unique_ptr<EVP_KDF, OsslDeleter<EVP_KDF_free>>;
using KdfCtxPtr = std::unique_ptr<EVP_KDF_CTX, OsslDeleter<EVP_KDF_CTX_free>>;
using KeyMgmtPtr = std::unique_ptr<EVP_KEYMGMT, OsslDeleter<EVP_KEYMGMT_free>>;
using BioPtr = std::unique_ptr<BIO, OsslDeleter<BIO_free>>;
// Big numbers may hold key material: wiped before they are freed.
using BignumPtr = std::unique_ptr<BIGNUM, OsslDeleter<BN_clear_free>>;
using EncoderCtxPtr = std::unique_ptr<OSSL_ENCODER_CTX, OsslDeleter<OSSL_ENCODER_CTX_free>>;
using DecoderCtxPtr = std::unique_ptr<OSSL_DECODER_CTX, OsslDeleter<OSSL_DECODER_CTX_free>>;
using ParamBldPtr = std::unique_ptr<OSSL_PARAM_BLD, OsslDeleter<OSSL_PARAM_BLD_free>>;
// An OSSL_PARAM array made by OSSL_PARAM_BLD_to_param.
using ParamPtr = std::unique_ptr<OSSL_PARAM, OsslDeleter<OSSL_PARAM_free>>;
using EcGroupPtr = std::unique_ptr<EC_GROUP, OsslDeleter<EC_GROUP_free>>;
using EcPointPtr = std::unique_ptr<EC_POINT, OsslDeleter<EC_POINT_free>>;
// Buffers OpenSSL allocates for its output (i2d encodings, PEM names and bodies).
void freeOpenSslBuffer(void *buffer);
template<class T = unsigned char> using OpenSslBufferPtr = std::unique_ptr<T, OsslDeleter<freeOpenSslBuffer>>;

// A probe that may fail harmlessly holds one: what OpenSSL raises after the mark is dropped at
// the end of the scope, and whatever the caller had queued before stays.
class ErrorQueueMark
{
public:
    ErrorQueueMark();
    ~ErrorQueueMark();
    ErrorQueueMark(const ErrorQueueMark &) = delete;
    ErrorQueueMark &operator=(const ErrorQueueMark &) = delete;
};

// Drains this thread's error queue into the message, as
// message + " (" + distinct reasons oldest first, joined by "; " + ")", and throws it.
[[noreturn]] void throwOpenSslError(const QString &message);

// The one way a computation fails on its own account, with no OpenSSL reason to add.
[[noreturn]] void throwError(const QString &message);

// A BIGNUM parameter of the key; null when the key has none of that name.
BignumPtr bnParam(EVP_PKEY *key, const char *name);
// OpenSSL's name of the key's type ("RSA", "ML-KEM-768"); empty when it has none.
QString keyTypeName(EVP_PKEY *key);

// Loads "default" and then "legacy" into the default library context, once however often it
// is called, and unloads them at exit.
void loadProviders();

// n bytes from RAND_bytes; fails with "RAND_bytes failed".
QByteArray randomBytes(int n);

// The names the loaded providers offer, sorted case-insensitively, collected once per run.
QStringList cipherNames();
QStringList digestNames(); // without "NULL"
QStringList macNames();

// Fail with "Cipher %1 is not available" / "Digest %1 is not available".
CipherPtr fetchCipher(const QString &name);
MdPtr fetchDigest(const QString &name);

// Probes: never leave an error in the queue.
bool kdfAvailable(const char *name);
bool keyTypeAvailable(const char *name);
// An extendable-output digest without a default output length (SHAKE since OpenSSL 3.4); false for
// a name no provider offers.
bool digestHasNoLength(const QString &name);
