/*
 * Builds a pool of freshly generated OpenSSL keys and writes each in the many encodings a key can
 * arrive in, along with certificates and PKCS #12 bundles. The constructor drives it: it generates
 * the labelled keys, turns each into a PoolKey through describe(), with extra forms for ML keys,
 * then signs certificates and packs bundles. Those last two steps find their keys by label, so the
 * generated keys stay alive until the end and the labels must match exactly. A step that has to
 * work ends in fail(), which throws; an encoding that a key type lacks comes back empty instead.
 * OpenSSL's error queue outlives each call, so it is cleared after failures that are expected.
 */
#include "KeyPool.h"

#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"

#include <QFile>

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <stdexcept>
#include <vector>

namespace {

using X509Ptr = std::unique_ptr<X509, OsslDeleter<X509_free>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, OsslDeleter<PKCS12_free>>;

// Printing the queue also empties it. Since this never returns, callers go on after a check as if
// it had passed, and a function may end in it without a return value.
[[noreturn]] void fail(const char *what)
{
    ERR_print_errors_fp(stderr);
    throw std::runtime_error(what);
}

// Group, bits and digest are optional: one left null or 0 is not passed on, so OpenSSL's default
// for the type applies.
PkeyPtr generate(const char *type, const char *group = nullptr, size_t bits = 0, const char *digest = nullptr)
{
    const PkeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1)
        fail(type);
    // OSSL_PARAM wants writable text and stores only pointers. These copies, and bits itself, must
    // therefore live until the parameters have been set.
    QByteArray groupName(group);
    QByteArray digestName(digest);
    // Room for the three optional parameters and the end mark that must follow the last one used.
    // RSA-PSS with bits and a digest, for example, fills slots 0 and 1 and puts the mark in slot
    // 2.
    OSSL_PARAM parameters[4];
    int count = 0;
    if (group)
        parameters[count++]
            = OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, groupName.data(), 0);
    if (bits)
        parameters[count++] = OSSL_PARAM_construct_size_t(OSSL_PKEY_PARAM_BITS, &bits);
    if (digest)
        parameters[count++] = OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_DIGEST, digestName.data(), 0);
    parameters[count] = OSSL_PARAM_construct_end();
    EVP_PKEY *key = nullptr;
    if (EVP_PKEY_CTX_set_params(context.get(), parameters) != 1
        || EVP_PKEY_generate(context.get(), &key) != 1)
        fail(type);
    return PkeyPtr(key);
}

// DSA keys need their domain parameters made first.
PkeyPtr generateDsa()
{
    const PkeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr));
    size_t bits = 2048;
    OSSL_PARAM parameters[]
        = {OSSL_PARAM_construct_size_t(OSSL_PKEY_PARAM_FFC_PBITS, &bits), OSSL_PARAM_construct_end()};
    EVP_PKEY *domain = nullptr;
    if (!context || EVP_PKEY_paramgen_init(context.get()) != 1
        || EVP_PKEY_CTX_set_params(context.get(), parameters) != 1
        || EVP_PKEY_paramgen(context.get(), &domain) != 1)
        fail("DSA parameters");
    // Owned from here on, so that the domain is freed even when the key generation below throws.
    const PkeyPtr ownedDomain(domain);
    // A context made from the domain key, not from the name "DSA", is what makes the new key use
    // those parameters.
    const PkeyCtxPtr keys(EVP_PKEY_CTX_new_from_pkey(nullptr, domain, nullptr));
    EVP_PKEY *key = nullptr;
    if (!keys || EVP_PKEY_keygen_init(keys.get()) != 1 || EVP_PKEY_generate(keys.get(), &key) != 1)
        fail("DSA");
    return PkeyPtr(key);
}

// Gives an empty array when the key has no such form, which callers test for. Whatever a failed
// attempt left in the output is dropped, and so are its errors, or a later fail() would print them
// as its own cause.
QByteArray encoded(EVP_PKEY *key, bool privateKey, const char *format, const char *structure)
{
    QByteArray out;
    if (!tryEncodeKey(key, privateKey ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, format, structure, out))
        out.clear();
    ERR_clear_error();
    return out;
}

QByteArray encryptedPem(EVP_PKEY *key)
{
    const EncoderCtxPtr context(
        OSSL_ENCODER_CTX_new_for_pkey(key, EVP_PKEY_KEYPAIR, "PEM", "PrivateKeyInfo", nullptr));
    // The passphrase is passed with its length, less the closing zero of the literal: 13 bytes.
    // Setting a cipher is what makes the encoder encrypt.
    const unsigned char password[] = "pool password";
    unsigned char *data = nullptr;
    size_t length = 0;
    if (!context || OSSL_ENCODER_CTX_set_cipher(context.get(), "AES-128-CBC", nullptr) != 1
        || OSSL_ENCODER_CTX_set_passphrase(context.get(), password, sizeof password - 1) != 1
        || OSSL_ENCODER_to_data(context.get(), &data, &length) != 1)
        fail("encrypted PEM");
    // The encoder allocated this buffer. It is released on return, after the bytes have been
    // copied into the result.
    const OpenSslBufferPtr<> owned(data);
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(length));
}

// PEM as other tools leave it around a key.
QByteArray afterBagAttributes(const QByteArray &pem)
{
    return "Bag Attributes\n    localKeyID: 01 00 00 00 \n    friendlyName: key\nKey Attributes: <No "
           "Attributes>\n"
        + pem;
}

// Blanks before the text, as a copy from an indented document leaves them: the app reads the key
// from its BEGIN line on.
QByteArray afterBlanks(const QByteArray &pem)
{
    return "   " + pem;
}

// Every line indented, its END line too, which OpenSSL no longer takes for one.
QByteArray indented(const QByteArray &pem)
{
    QByteArray out;
    // Text that ends in a line break splits into a last empty piece, which adds one break too
    // many; the chop at the end removes it. "A\nB\n" gives "A", "B" and "", hence both lines
    // indented, an extra "\n", and the same number of lines as before once that is cut.
    for (const QByteArray &line : pem.split('\n'))
        out += line.isEmpty() ? QByteArray("\n") : "    " + line + '\n';
    return out.chopped(1);
}

// Sizes below 128 take one byte. Larger ones take a byte with the top bit set and the number of
// length bytes, then the size with its highest byte first: 100 gives 64, and 300 (0x12c) gives 82
// 01 2c in hex.
QByteArray derLength(qsizetype size)
{
    if (size < 0x80)
        return QByteArray(1, char(size));
    QByteArray bytes;
    for (qsizetype rest = size; rest > 0; rest >>= 8)
        bytes.prepend(char(rest & 0xff));
    return char(0x80 | bytes.size()) + bytes;
}

// Wraps content as tag, length and value. The tag is written as a single byte, and calls nest to
// build inner structures first.
QByteArray der(int tag, const QByteArray &content)
{
    return char(tag) + derLength(content.size()) + content;
}

// Asks for the length first, then fetches the value into a buffer of that size. A key without the
// parameter gives an empty array, by which addMlForms() knows to leave a form out.
QByteArray octetParam(EVP_PKEY *key, const char *name)
{
    size_t length = 0;
    if (EVP_PKEY_get_octet_string_param(key, name, nullptr, 0, &length) != 1)
        return {};
    QByteArray value(qsizetype(length), '\0');
    EVP_PKEY_get_octet_string_param(key, name, reinterpret_cast<unsigned char *>(value.data()), length,
                                    &length);
    return value;
}

// The algorithm identifier of a PKCS #8 key: its second element.
QByteArray algorithmOf(const QByteArray &pkcs8)
{
    // Skips the tag and length of the outer sequence. If the second byte has its top bit set, its
    // low bits count the length bytes that follow: 30 82 xx xx makes a header of 4, so the
    // algorithm starts at 4 + 3 = 7.
    const int header = (uchar(pkcs8.at(1)) & 0x80) ? 2 + (uchar(pkcs8.at(1)) & 0x7f) : 2;
    const int version = 3; // INTEGER 0
    const int start = header + version;
    // Read as a single length byte, which holds for identifiers with under 128 bytes of content.
    // Those of ML-KEM and ML-DSA contain just an object identifier: 11 bytes of content, 13 with
    // tag and length.
    const int length = uchar(pkcs8.at(start + 1));
    return pkcs8.mid(start, 2 + length);
}

KeyForm form(const QString &name, const QByteArray &bytes)
{
    // The last value tells text from binary. Searching for BEGIN anywhere catches PEM that is
    // indented or follows other text, and the brace catches a JWK.
    return {name, bytes, bytes.startsWith("-----") || bytes.contains("-----BEGIN") || bytes.startsWith('{')};
}

// The empty result at the end stands for a type without a raw form here, such as RSA, DH or
// SLH-DSA; describe() then leaves the raw bytes unset.
QString rawTypeOf(EVP_PKEY *key)
{
    if (EVP_PKEY_is_a(key, "SM2"))
        return QStringLiteral("SM2");
    if (EVP_PKEY_is_a(key, "EC")) {
        const QByteArray group = keyGroupName(key);
        // The group is matched by its OpenSSL name, so a key generated as "P-256" is found as
        // prime256v1 and named P-256 again.
        if (group == "prime256v1")
            return QStringLiteral("P-256");
        if (group == "secp384r1")
            return QStringLiteral("P-384");
        if (group == "secp521r1")
            return QStringLiteral("P-521");
        return QString::fromLatin1(group); // secp256k1, brainpool
    }
    static const char *const plain[][2] = {{"ED25519", "Ed25519"},         {"ED448", "Ed448"},
                                           {"X25519", "X25519"},           {"X448", "X448"},
                                           {"ML-KEM-512", "ML-KEM-512"},   {"ML-KEM-768", "ML-KEM-768"},
                                           {"ML-KEM-1024", "ML-KEM-1024"}, {"ML-DSA-44", "ML-DSA-44"},
                                           {"ML-DSA-65", "ML-DSA-65"},     {"ML-DSA-87", "ML-DSA-87"}};
    for (const auto &row : plain) {
        if (EVP_PKEY_is_a(key, row[0]))
            return QString::fromLatin1(row[1]);
    }
    return {};
}

// Every form of one key.
PoolKey describe(const QString &label, EVP_PKEY *key)
{
    PoolKey pool;
    pool.label = label;
    pool.type = keyTypeName(key);
    const bool privateKey = hasPrivateKey(key);
    const QByteArray spki = encoded(key, false, "DER", "SubjectPublicKeyInfo");
    const QByteArray spkiPem = encoded(key, false, "PEM", "SubjectPublicKeyInfo");
    pool.publicForms << form(QStringLiteral("SubjectPublicKeyInfo DER"), spki)
                     << form(QStringLiteral("SubjectPublicKeyInfo PEM"), spkiPem)
                     << form(QStringLiteral("public PEM after blanks"), afterBlanks(spkiPem))
                     << form(QStringLiteral("indented public PEM"), indented(spkiPem));
    // Not each algorithm has a public structure of its own, so an empty result adds no form.
    if (const QByteArray specific = encoded(key, false, "DER", "type-specific"); !specific.isEmpty())
        pool.publicForms << form(QStringLiteral("type-specific public DER"), specific);
    if (privateKey) {
        const QByteArray pem = encoded(key, true, "PEM", "PrivateKeyInfo");
        pool.privateForms << form(QStringLiteral("PKCS #8 DER"), encoded(key, true, "DER", "PrivateKeyInfo"))
                          << form(QStringLiteral("PKCS #8 PEM"), pem)
                          << form(QStringLiteral("PEM after Bag Attributes"), afterBagAttributes(pem))
                          << form(QStringLiteral("PEM after blank lines"), "\n\n" + pem)
                          << form(QStringLiteral("PEM after blanks"), afterBlanks(pem))
                          << form(QStringLiteral("indented PEM"), indented(pem))
                          << form(QStringLiteral("encrypted PEM"), encryptedPem(key));
        const QByteArray specific = encoded(key, true, "PEM", "type-specific");
        if (!specific.isEmpty()) {
            pool.privateForms << form(QStringLiteral("type-specific DER"),
                                      encoded(key, true, "DER", "type-specific"))
                              << form(QStringLiteral("type-specific PEM"), specific);
        }
        // Imitates a file with two PEM blocks, the curve parameters ahead of the private key. A
        // reader has to get past the first block to find the key.
        if (EVP_PKEY_is_a(key, "EC") && !specific.isEmpty()) {
            QByteArray ecParameters;
            tryEncodeKey(key, EVP_PKEY_KEY_PARAMETERS, "PEM", "type-specific", ecParameters);
            ERR_clear_error();
            if (!ecParameters.isEmpty())
                pool.privateForms << form(QStringLiteral("ecparam -genkey output"), ecParameters + specific);
        }
    }
    pool.rawType = rawTypeOf(key);
    // The raw bytes come before the JWK, so they are kept when keyToJwk() throws. It also throws
    // before its form is appended, which leaves no half-made entry behind.
    try {
        if (!pool.rawType.isEmpty()) {
            pool.rawPublic = rawKeyBytes(key, false);
            if (privateKey)
                pool.rawPrivate = rawKeyBytes(key, true);
        }
        pool.publicForms << form(QStringLiteral("public JWK"), keyToJwk(key, false));
        if (privateKey)
            pool.privateForms << form(QStringLiteral("JWK"), keyToJwk(key, true));
    } catch (const std::exception &) {
        ERR_clear_error(); // no JWK form for this type
    }
    return pool;
}

// ML-KEM and ML-DSA private keys as other tools write them: the seed alone, or the expanded key
// alone, where OpenSSL writes both.
void addMlForms(PoolKey &pool, EVP_PKEY *key)
{
    const QByteArray pkcs8 = encoded(key, true, "DER", "PrivateKeyInfo");
    const QByteArray algorithm = algorithmOf(pkcs8);
    // OpenSSL uses the same parameter name, "seed", for ML-DSA, so this constant serves both
    // families.
    const QByteArray seed = octetParam(key, OSSL_PKEY_PARAM_ML_KEM_SEED);
    const QByteArray expanded = octetParam(key, OSSL_PKEY_PARAM_PRIV_KEY);
    // Rebuilds the PKCS #8 shell around another inner key: a sequence of version 0, the algorithm
    // copied from the original and an octet string with the inner bytes.
    const auto pkcs8With = [&](const QByteArray &inner) {
        return der(0x30, der(0x02, QByteArray(1, '\0')) + algorithm + der(0x04, inner));
    };
    // The tag tells a reader which kind it has: 0x80 for a seed, 0x04 for an expanded key. A
    // 64-byte ML-KEM seed becomes 66 bytes here and 68 in its octet string; with 3 for the version
    // and 13 for the algorithm that makes 84, or 86 with the outer header.
    if (!seed.isEmpty())
        pool.privateForms << form(QStringLiteral("seed-only PKCS #8 DER"), pkcs8With(der(0x80, seed)));
    if (!expanded.isEmpty())
        pool.privateForms << form(QStringLiteral("expanded-only PKCS #8 DER"),
                                  pkcs8With(der(0x04, expanded)));
}

// An RSA key whose d is not the inverse of e.
PkeyPtr foreignD(EVP_PKEY *rsa)
{
    const ParamBldPtr builder(OSSL_PARAM_BLD_new());
    const BignumPtr n = bnParam(rsa, OSSL_PKEY_PARAM_RSA_N);
    const BignumPtr e = bnParam(rsa, OSSL_PKEY_PARAM_RSA_E);
    const BignumPtr d = bnParam(rsa, OSSL_PKEY_PARAM_RSA_D);
    // Must come before the push, since the builder notes the number's size there. Adding 2 keeps d
    // odd but breaks its relation to e, while n and e stay those of the source key.
    BN_add_word(d.get(), 2);
    OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get());
    OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get());
    OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_D, d.get());
    // The builder holds only pointers to the numbers until this call copies them, so n, e and d
    // have to be alive up to here. The primes are not passed on, so the new key rests on these
    // three values.
    const ParamPtr parameters(OSSL_PARAM_BLD_to_param(builder.get()));
    const PkeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY *key = nullptr;
    if (!context || EVP_PKEY_fromdata_init(context.get()) != 1
        || EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_KEYPAIR, parameters.get()) != 1)
        fail("RSA with another d");
    return PkeyPtr(key);
}

QByteArray selfSigned(EVP_PKEY *key, bool digest)
{
    const X509Ptr certificate(X509_new());
    // Versions count from zero, so 2 means X.509 v3.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 39);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    // Valid from now for 86400 seconds, one day.
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86400);
    X509_NAME *name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("pool"), -1,
                               -1, 0);
    // Copies the subject as issuer, which makes the certificate self-issued. The name must be
    // complete by now, and it belongs to the certificate, so it is not freed here.
    X509_set_issuer_name(certificate.get(), name);
    X509_set_pubkey(certificate.get(), key);
    // The signature covers the fields set above, so it comes last. Ed25519 hashes by itself and
    // takes no digest, hence the null. Success returns the signature's size rather than 1.
    if (X509_sign(certificate.get(), key, digest ? EVP_sha256() : nullptr) <= 0)
        fail("certificate");
    unsigned char *out = nullptr;
    const int length = i2d_X509(certificate.get(), &out);
    const OpenSslBufferPtr<> owned(out);
    return QByteArray(reinterpret_cast<const char *>(out), length);
}

QByteArray bundle(EVP_PKEY *key, const QByteArray &certificate, const char *password, int keyNid, int certNid,
                  int macIterations)
{
    X509Ptr cert;
    if (!certificate.isEmpty()) {
        // d2i_X509 moves the pointer it is given, so it gets a local one.
        const auto *data = reinterpret_cast<const unsigned char *>(certificate.constData());
        cert.reset(d2i_X509(nullptr, &data, long(certificate.size())));
    }
    // A cipher of 0 leaves the choice to OpenSSL, as do 0 MAC iterations, while -1 leaves the MAC
    // out. When a certificate is given, OpenSSL refuses one that does not belong to the key.
    const Pkcs12Ptr p12(
        PKCS12_create(password, "key", key, cert.get(), nullptr, keyNid, certNid, 0, macIterations, 0));
    if (!p12)
        fail("PKCS #12");
    unsigned char *out = nullptr;
    const int length = i2d_PKCS12(p12.get(), &out);
    const OpenSslBufferPtr<> owned(out);
    return QByteArray(reinterpret_cast<const char *>(out), length);
}

} // namespace

KeyPool::KeyPool()
{
    struct Made
    {
        QString label;
        PkeyPtr key;
    };
    std::vector<Made> made;
    const auto make = [&made](const QString &label, PkeyPtr key) { made.push_back({label, std::move(key)}); };
    // Two rounds give two unrelated keys of each of these eight types, labelled such as "RSA 2048
    // #1" and "RSA 2048 #2".
    for (int i = 1; i <= 2; ++i) {
        const QString n = QStringLiteral(" #%1").arg(i);
        make(QStringLiteral("RSA 2048") + n, generate("RSA", nullptr, 2048));
        make(QStringLiteral("EC P-256") + n, generate("EC", "P-256"));
        make(QStringLiteral("Ed25519") + n, generate("ED25519"));
        make(QStringLiteral("X25519") + n, generate("X25519"));
        make(QStringLiteral("SM2") + n, generate("SM2"));
        make(QStringLiteral("DH ffdhe2048") + n, generate("DH", "ffdhe2048"));
        make(QStringLiteral("ML-KEM-768") + n, generate("ML-KEM-768"));
        make(QStringLiteral("ML-DSA-44") + n, generate("ML-DSA-44"));
    }
    make(QStringLiteral("RSA-PSS 2048"), generate("RSA-PSS", nullptr, 2048));
    // The digest becomes part of the key's PSS parameters and restricts the key to it.
    make(QStringLiteral("RSA-PSS 2048 bound to SHA2-256"), generate("RSA-PSS", nullptr, 2048, "SHA2-256"));
    for (const char *curve : {"P-384", "P-521", "secp256k1", "brainpoolP256r1"})
        make(QStringLiteral("EC ") + QLatin1String(curve), generate("EC", curve));
    make(QStringLiteral("Ed448"), generate("ED448"));
    make(QStringLiteral("X448"), generate("X448"));
    make(QStringLiteral("DHX dh_2048_224"), generate("DHX", "dh_2048_224"));
    make(QStringLiteral("DH modp_2048"), generate("DH", "modp_2048"));
    make(QStringLiteral("DSA 2048"), generateDsa());
    make(QStringLiteral("ML-KEM-512"), generate("ML-KEM-512"));
    make(QStringLiteral("ML-KEM-1024"), generate("ML-KEM-1024"));
    make(QStringLiteral("ML-DSA-65"), generate("ML-DSA-65"));
    make(QStringLiteral("SLH-DSA-SHA2-128f"), generate("SLH-DSA-SHA2-128f"));
    make(QStringLiteral("SLH-DSA-SHAKE-128f"), generate("SLH-DSA-SHAKE-128f"));

    PkeyPtr compressed = generate("EC", "P-256");
    // Changes only how the public point is written: 33 bytes for P-256 instead of 65.
    EVP_PKEY_set_utf8_string_param(compressed.get(), OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT,
                                   "compressed");
    make(QStringLiteral("EC P-256 with compressed point"), std::move(compressed));
    PkeyPtr explicitCurve = generate("EC", "P-256");
    // Writes the curve out by its numbers rather than naming it by its object identifier.
    EVP_PKEY_set_utf8_string_param(explicitCurve.get(), OSSL_PKEY_PARAM_EC_ENCODING, "explicit");
    make(QStringLiteral("EC P-256 with explicit parameters"), std::move(explicitCurve));
    // The front entry is "RSA 2048 #1". The new key is finished before make() appends it, so
    // growth of the vector cannot invalidate the reference used here.
    make(QStringLiteral("RSA 2048 with another d"), foreignD(made.front().key.get()));

    for (const Made &entry : made) {
        PoolKey pool = describe(entry.label, entry.key.get());
        // Matches the ML-KEM and ML-DSA types but not SLH-DSA, whose name only contains the
        // letters further on.
        if (pool.type.startsWith(QLatin1String("ML-")))
            addMlForms(pool, entry.key.get());
        all.append(pool);
    }
    // Read from a file, as generation always yields a point that fits its private key. If the file
    // cannot be opened, the pool goes without this entry; otherwise the entry has a single private
    // form and no public or raw ones.
    QFile mismatched(QStringLiteral(TEMBRIX_CODEGEN_TEST_DIR "/../hostile/ec-mismatched-public.p8.der"));
    if (mismatched.open(QIODevice::ReadOnly)) {
        PoolKey pool;
        pool.label = QStringLiteral("EC P-256 with another key's point");
        pool.type = QStringLiteral("EC");
        pool.privateForms << form(QStringLiteral("PKCS #8 DER"), mismatched.readAll());
        all.append(pool);
    }

    // Certificates of the first RSA and EC keys, and bundles of keys of every family.
    const auto key = [&made](const QString &label) -> EVP_PKEY * {
        // The pointer returned is still owned by the vector. A label that matches nothing throws,
        // so a misspelt row below is noticed at once.
        for (const Made &entry : made) {
            if (entry.label == label)
                return entry.key.get();
        }
        fail("no such key");
    };
    // The order matters: the rows below refer to these certificates by index, 0 for RSA and 1 for
    // EC.
    certs << selfSigned(key(QStringLiteral("RSA 2048 #1")), true)
          << selfSigned(key(QStringLiteral("EC P-256 #1")), true)
          << selfSigned(key(QStringLiteral("Ed25519 #2")), false);
    struct BundleRow
    {
        const char *label;
        int certificate; // index into certs, -1 for none
    };
    const BundleRow rows[] = {{"RSA 2048 #1", 0},
                              {"EC P-256 #1", 1},
                              {"Ed25519 #1", -1},
                              {"X25519 #1", -1},
                              {"X448", -1},
                              {"DH ffdhe2048 #1", -1},
                              {"SM2 #1", -1},
                              {"ML-KEM-768 #1", -1},
                              {"ML-DSA-44 #1", -1},
                              {"SLH-DSA-SHA2-128f", -1},
                              {"RSA-PSS 2048", -1},
                              {"DHX dh_2048_224", -1},
                              {"EC P-256 with compressed point", -1}};
    // Each of the 13 rows gives three bundles, 39 in total: default ciphers with a MAC, the same
    // without one, and old ciphers under another password.
    for (const BundleRow &row : rows) {
        const QString label = QLatin1String(row.label);
        const QByteArray certificate = row.certificate >= 0 ? certs.at(row.certificate) : QByteArray();
        EVP_PKEY *k = key(label);
        pkcs12 << Pkcs12Bundle {label + QStringLiteral(" bundle"),
                                bundle(k, certificate, "mosswelk", 0, 0, 0), QStringLiteral("mosswelk")};
        pkcs12 << Pkcs12Bundle {label + QStringLiteral(" bundle without a MAC"),
                                bundle(k, certificate, "mosswelk", 0, 0, -1), QStringLiteral("mosswelk")};
        // The certificate cipher, 40-bit RC2, comes from OpenSSL's legacy provider, which must be
        // loaded before the pool is built. It matters for the two rows with a certificate; the
        // others use just the triple DES of the key.
        pkcs12 << Pkcs12Bundle {label + QStringLiteral(" legacy bundle"),
                                bundle(k, certificate, "legacy", NID_pbe_WithSHA1And3_Key_TripleDES_CBC,
                                       NID_pbe_WithSHA1And40BitRC2_CBC, 0),
                                QStringLiteral("legacy")};
    }
    // Leaves the queue empty, so that code run after the pool is built does not come upon errors
    // from here.
    ERR_clear_error();
}
