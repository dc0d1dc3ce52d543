#include "KeyChecks.h"

#include <QString>

#include <openssl/asn1.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <vector>

namespace {

using Pkcs8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, OsslDeleter<PKCS8_PRIV_KEY_INFO_free>>;
using AsnIntegerPtr = std::unique_ptr<ASN1_INTEGER, OsslDeleter<ASN1_INTEGER_free>>;

// The bit length of an encoded INTEGER's magnitude, or -1 when the bytes hold none.
int integerBits(const unsigned char *data, long length)
{
    const unsigned char *cursor = data;
    const AsnIntegerPtr integer(d2i_ASN1_INTEGER(nullptr, &cursor, length));
    if (!integer)
        return -1;
    const BignumPtr number(ASN1_INTEGER_to_BN(integer.get(), nullptr));
    return number ? BN_num_bits(number.get()) : -1;
}

// The bit length of p, the first INTEGER of the DSA (p, q, g) and DH (p, g, ...) parameter
// sequences; -1 when the parameters are not such a sequence.
int primeBits(const X509_ALGOR *algorithm)
{
    int type = 0;
    const void *value = nullptr;
    X509_ALGOR_get0(nullptr, &type, &value, algorithm);
    if (type != V_ASN1_SEQUENCE || !value)
        return -1;
    const auto *sequence = static_cast<const ASN1_STRING *>(value);
    const unsigned char *cursor = ASN1_STRING_get0_data(sequence);
    long length = 0;
    int tag = 0;
    int objectClass = 0;
    const int header = ASN1_get_object(&cursor, &length, &tag, &objectClass, ASN1_STRING_length(sequence));
    if ((header & 0x80) != 0 || tag != V_ASN1_SEQUENCE)
        return -1;
    return integerBits(cursor, length);
}

QString familyName(int nid)
{
    return nid == NID_dsa ? QStringLiteral("DSA") : QStringLiteral("DH");
}

// Whether (a × b − 1) is a multiple of m.
bool inverseModulo(const BIGNUM *a, const BIGNUM *b, const BIGNUM *m, BN_CTX *context)
{
    const BignumPtr product(BN_new());
    return product && BN_mod_mul(product.get(), a, b, m, context) == 1 && BN_is_one(product.get());
}

// The numbers of an RSA private key checked against each other: n is the product of the
// factors, e and d are inverse modulo every factor minus one, and the CRT values follow.
// OpenSSL's own check proves the factors prime first, which takes seconds at 8192 bits and
// minutes at 16384, on every keystroke of a pasted key; keys whose numbers fit together
// sign and decrypt consistently, which is what the elements rely on.
QString rsaProblem(EVP_PKEY *key)
{
    using ContextPtr = std::unique_ptr<BN_CTX, OsslDeleter<BN_CTX_free>>;
    const ContextPtr context(BN_CTX_new());
    const BignumPtr n = bnParam(key, OSSL_PKEY_PARAM_RSA_N);
    const BignumPtr e = bnParam(key, OSSL_PKEY_PARAM_RSA_E);
    const BignumPtr d = bnParam(key, OSSL_PKEY_PARAM_RSA_D);
    if (!context || !n || !e || !d)
        return QStringLiteral("The RSA key lacks n, e or d");
    if (!BN_is_odd(e.get()) || BN_is_one(e.get()) || BN_cmp(e.get(), n.get()) >= 0)
        return QStringLiteral("The RSA public exponent e is not valid");
    if (BN_is_zero(d.get()) || BN_cmp(d.get(), n.get()) >= 0)
        return QStringLiteral("The RSA private exponent d is not valid");

    static const char *const factorNames[]
        = {OSSL_PKEY_PARAM_RSA_FACTOR1, OSSL_PKEY_PARAM_RSA_FACTOR2, OSSL_PKEY_PARAM_RSA_FACTOR3,
           OSSL_PKEY_PARAM_RSA_FACTOR4, OSSL_PKEY_PARAM_RSA_FACTOR5, OSSL_PKEY_PARAM_RSA_FACTOR6,
           OSSL_PKEY_PARAM_RSA_FACTOR7, OSSL_PKEY_PARAM_RSA_FACTOR8, OSSL_PKEY_PARAM_RSA_FACTOR9,
           OSSL_PKEY_PARAM_RSA_FACTOR10};
    std::vector<BignumPtr> factors;
    for (const char *name : factorNames) {
        BignumPtr factor = bnParam(key, name);
        if (!factor)
            break;
        factors.push_back(std::move(factor));
    }
    ERR_clear_error();
    const BignumPtr product(BN_new());
    const BignumPtr one(BN_new());
    const BignumPtr minusOne(BN_new());
    if (!product || !one || !minusOne || BN_one(product.get()) != 1 || BN_one(one.get()) != 1)
        return QStringLiteral("Cannot check the RSA key");
    if (factors.size() < 2) {
        // Without factors only m^(e·d) = m can be tested.
        const BignumPtr two(BN_new());
        const BignumPtr c(BN_new());
        const BignumPtr m(BN_new());
        if (!two || !c || !m || BN_set_word(two.get(), 2) != 1
            || BN_mod_exp(c.get(), two.get(), e.get(), n.get(), context.get()) != 1
            || BN_mod_exp(m.get(), c.get(), d.get(), n.get(), context.get()) != 1
            || BN_cmp(m.get(), two.get()) != 0)
            return QStringLiteral("The RSA exponents e and d do not belong together");
        return {};
    }
    for (const BignumPtr &factor : factors) {
        if (BN_cmp(factor.get(), one.get()) <= 0 || BN_copy(minusOne.get(), factor.get()) == nullptr
            || BN_sub_word(minusOne.get(), 1) != 1
            || BN_mul(product.get(), product.get(), factor.get(), context.get()) != 1)
            return QStringLiteral("The RSA factors are not valid");
        if (!inverseModulo(e.get(), d.get(), minusOne.get(), context.get()))
            return QStringLiteral("The RSA exponents e and d do not belong together");
    }
    if (BN_cmp(product.get(), n.get()) != 0)
        return QStringLiteral("The RSA modulus n is not the product of the key's factors");

    // The CRT values, when the key carries them, must follow from d, p and q.
    const BignumPtr dp = bnParam(key, OSSL_PKEY_PARAM_RSA_EXPONENT1);
    const BignumPtr dq = bnParam(key, OSSL_PKEY_PARAM_RSA_EXPONENT2);
    const BignumPtr qi = bnParam(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
    ERR_clear_error();
    const BignumPtr expected(BN_new());
    if (!expected)
        return QStringLiteral("Cannot check the RSA key");
    const BIGNUM *p = factors.at(0).get();
    const BIGNUM *q = factors.at(1).get();
    for (const auto &[value, factor] : {std::pair {dp.get(), p}, std::pair {dq.get(), q}}) {
        if (!value)
            continue;
        if (BN_copy(minusOne.get(), factor) == nullptr || BN_sub_word(minusOne.get(), 1) != 1
            || BN_mod(expected.get(), d.get(), minusOne.get(), context.get()) != 1
            || BN_cmp(expected.get(), value) != 0)
            return QStringLiteral("The RSA CRT exponents do not belong to d");
    }
    if (qi && !inverseModulo(qi.get(), q, p, context.get()))
        return QStringLiteral("The RSA CRT coefficient does not belong to p and q");
    return {};
}

} // namespace

void rejectKey(const QString &message, bool withReasons)
{
    if (!withReasons)
        ERR_clear_error();
    try {
        throwOpenSslError(message);
    } catch (const std::runtime_error &error) {
        throw KeyRejected(error.what());
    }
}

void checkEncodedKeyLength(qsizetype bytes)
{
    if (bytes > maxEncodedKeyBytes) {
        rejectKey(QStringLiteral("The key input is %1 bytes; inputs above %2 bytes are not read as keys")
                      .arg(QString::number(bytes), QString::number(maxEncodedKeyBytes)));
    }
}

void checkEncodedKeySize(const QByteArray &der)
{
    const auto *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    const Pkcs8Ptr info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, static_cast<long>(der.size())));
    if (!info) {
        ERR_clear_error();
        return;
    }
    const ASN1_OBJECT *object = nullptr;
    const unsigned char *privateKey = nullptr;
    int privateLength = 0;
    const X509_ALGOR *algorithm = nullptr;
    if (PKCS8_pkey_get0(&object, &privateKey, &privateLength, &algorithm, info.get()) != 1)
        return;
    const int nid = OBJ_obj2nid(object);
    if (nid != NID_dsa && nid != NID_dhKeyAgreement && nid != NID_dhpublicnumber)
        return;
    const int prime = primeBits(algorithm);
    const int value = integerBits(privateKey, privateLength);
    ERR_clear_error();
    if (prime > maxFfcPrimeBits) {
        rejectKey(QStringLiteral("The %1 prime p has %2 bits; more than %3 bits are refused")
                      .arg(familyName(nid), QString::number(prime), QString::number(maxFfcPrimeBits)));
    }
    if (prime > 0 && value > prime)
        rejectKey(QStringLiteral("The %1 private value is longer than the prime p").arg(familyName(nid)));
}

void checkKeySize(EVP_PKEY *key)
{
    const int bits = EVP_PKEY_get_bits(key);
    if ((EVP_PKEY_is_a(key, "RSA") || EVP_PKEY_is_a(key, "RSA-PSS")) && bits > maxRsaModulusBits) {
        rejectKey(QStringLiteral("The RSA modulus has %1 bits; more than %2 bits are refused")
                      .arg(QString::number(bits), QString::number(maxRsaModulusBits)));
    }
    const bool dsa = EVP_PKEY_is_a(key, "DSA");
    if ((dsa || EVP_PKEY_is_a(key, "DH") || EVP_PKEY_is_a(key, "DHX")) && bits > maxFfcPrimeBits) {
        rejectKey(QStringLiteral("The %1 prime p has %2 bits; more than %3 bits are refused")
                      .arg(familyName(dsa ? NID_dsa : NID_dhKeyAgreement), QString::number(bits),
                           QString::number(maxFfcPrimeBits)));
    }
}

void checkKeyConsistency(EVP_PKEY *key, bool privateKey)
{
    ERR_clear_error();
    const bool rsa = EVP_PKEY_is_a(key, "RSA") || EVP_PKEY_is_a(key, "RSA-PSS");
    if (privateKey && rsa) {
        const QString problem = rsaProblem(key);
        ERR_clear_error();
        if (!problem.isEmpty())
            rejectKey(problem);
    }
    const PkeyCtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!context)
        rejectKey(QStringLiteral("Cannot check the key"), true);
    const bool fullCheck = privateKey && !rsa;
    if ((fullCheck ? EVP_PKEY_check(context.get()) : EVP_PKEY_public_check(context.get())) != 1) {
        rejectKey(privateKey ? QStringLiteral("The key is not valid: its parts do not belong together")
                             : QStringLiteral("The public key is not valid"),
                  true);
    }
    if (privateKey && rsa && EVP_PKEY_private_check(context.get()) != 1)
        rejectKey(QStringLiteral("The key is not valid: its parts do not belong together"), true);
    ERR_clear_error();
}
