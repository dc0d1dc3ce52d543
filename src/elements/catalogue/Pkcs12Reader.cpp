#include "Pkcs12Reader.h"
#include "elements/model/OpenSslHelpers.h"

#include "CryptoNodes.h"
#include "KeyTools.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/ValueSizeLimit.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace {

void freePkcs7Stack(STACK_OF(PKCS7) * stack)
{
    sk_PKCS7_pop_free(stack, PKCS7_free);
}

void freeSafeBagStack(STACK_OF(PKCS12_SAFEBAG) * stack)
{
    sk_PKCS12_SAFEBAG_pop_free(stack, PKCS12_SAFEBAG_free);
}

using X509Ptr = std::unique_ptr<X509, OsslDeleter<X509_free>>;
using Pkcs8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, OsslDeleter<PKCS8_PRIV_KEY_INFO_free>>;
using Pkcs7StackPtr = std::unique_ptr<STACK_OF(PKCS7), OsslDeleter<freePkcs7Stack>>;
using SafeBagStackPtr = std::unique_ptr<STACK_OF(PKCS12_SAFEBAG), OsslDeleter<freeSafeBagStack>>;

constexpr std::int64_t unbounded = std::numeric_limits<std::int64_t>::max();

[[noreturn]] void damaged()
{
    throwOpenSslError(QStringLiteral("Wrong password, or the file is damaged"));
}

std::int64_t integerValue(const ASN1_INTEGER *integer)
{
    std::int64_t value = 0;
    if (!integer)
        return 0;
    const ErrorQueueMark probe;
    if (ASN1_INTEGER_get_int64(&value, integer) != 1)
        return unbounded; // too long for 64 bits
    return std::max<std::int64_t>(value, 0);
}

std::int64_t product(std::int64_t a, std::int64_t b)
{
    if (a == 0 || b == 0)
        return 0;
    return a > unbounded / b ? unbounded : a * b;
}

std::int64_t sum(std::int64_t a, std::int64_t b)
{
    return a > unbounded - b ? unbounded : a + b;
}

// The parameters of an algorithm identifier as the given ASN.1 type, or null.
template<class Param, auto Free>
std::unique_ptr<Param, OsslDeleter<Free>> unpackParameters(const X509_ALGOR *algorithm, const ASN1_ITEM *item)
{
    int type = 0;
    const void *value = nullptr;
    X509_ALGOR_get0(nullptr, &type, &value, algorithm);
    if (type != V_ASN1_SEQUENCE || !value)
        return {};
    return std::unique_ptr<Param, OsslDeleter<Free>>(
        static_cast<Param *>(ASN1_item_unpack(static_cast<const ASN1_STRING *>(value), item)));
}

// What one key derivation will cost: iterations for PKCS #12 and PKCS #5 PBE, PBES2 and
// PBMAC1 over PBKDF2; N × r × p and the memory for PBES2 over scrypt.
struct Cost
{
    std::int64_t work = 0;
    std::int64_t memory = 0;
    bool scrypt = false;
};

Cost costOf(const X509_ALGOR *algorithm)
{
    Cost cost;
    if (!algorithm)
        return cost;
    const ASN1_OBJECT *object = nullptr;
    X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
    switch (OBJ_obj2nid(object)) {
    case NID_id_pbkdf2:
        if (const auto kdf
            = unpackParameters<PBKDF2PARAM, PBKDF2PARAM_free>(algorithm, ASN1_ITEM_rptr(PBKDF2PARAM)))
            cost.work = integerValue(kdf->iter);
        break;
    case NID_id_scrypt:
        if (const auto kdf
            = unpackParameters<SCRYPT_PARAMS, SCRYPT_PARAMS_free>(algorithm, ASN1_ITEM_rptr(SCRYPT_PARAMS))) {
            const std::int64_t n = integerValue(kdf->costParameter);
            const std::int64_t r = integerValue(kdf->blockSize);
            const std::int64_t p = integerValue(kdf->parallelizationParameter);
            cost.scrypt = true;
            cost.work = product(product(n, r), p);
            cost.memory = product(128, product(r, sum(n, p)));
        }
        break;
    case NID_pbes2:
        if (const auto pbes2
            = unpackParameters<PBE2PARAM, PBE2PARAM_free>(algorithm, ASN1_ITEM_rptr(PBE2PARAM)))
            cost = costOf(pbes2->keyfunc);
        break;
    case NID_pbmac1:
        if (const auto pbmac1
            = unpackParameters<PBMAC1PARAM, PBMAC1PARAM_free>(algorithm, ASN1_ITEM_rptr(PBMAC1PARAM)))
            cost = costOf(pbmac1->keyDerivationFunc);
        break;
    default:
        if (const auto pbe = unpackParameters<PBEPARAM, PBEPARAM_free>(algorithm, ASN1_ITEM_rptr(PBEPARAM)))
            cost.work = integerValue(pbe->iter);
        break;
    }
    ERR_clear_error();
    return cost;
}

// Every derivation is weighed here before it runs; the first one over a bound ends the import.
class WorkBudget
{
public:
    void spend(const Cost &cost)
    {
        const qint64 memoryLimit = allowedWork(pkcs12ScryptMemoryLimit);
        const qint64 iterationLimit = allowedWork(pkcs12IterationLimit);
        const qint64 totalLimit = allowedWork(pkcs12TotalIterationLimit);
        if (cost.scrypt && cost.memory > memoryLimit) {
            throwError(
                QStringLiteral("The PKCS #12 file asks for scrypt with %1 bytes of memory; more than %2 are "
                               "refused")
                    .arg(QString::number(cost.memory), QString::number(memoryLimit)));
        }
        if (cost.work > iterationLimit) {
            throwError((cost.scrypt
                            ? QStringLiteral("The PKCS #12 file asks for scrypt with N × r × p = %1; more "
                                             "than %2 are refused")
                            : QStringLiteral("The PKCS #12 file asks for %1 key-derivation iterations; more "
                                             "than %2 are refused"))
                           .arg(QString::number(cost.work), QString::number(iterationLimit)));
        }
        total = sum(total, cost.work);
        if (total > totalLimit) {
            throwError(QStringLiteral(
                           "The PKCS #12 file asks for at least %1 key-derivation iterations in all; more "
                           "than %2 are refused")
                           .arg(QString::number(total), QString::number(totalLimit)));
        }
    }

    void spend(const X509_ALGOR *algorithm) { spend(costOf(algorithm)); }

private:
    std::int64_t total = 0;
};

// The password as the PKCS #12 functions take it: no password (null) differs from an
// empty one.
struct Password
{
    const char *data = nullptr;
    int length = 0;
};

const X509_ALGOR *safeAlgorithm(const PKCS7 *safe)
{
    if (OBJ_obj2nid(safe->type) != NID_pkcs7_encrypted || !safe->d.encrypted || !safe->d.encrypted->enc_data)
        return nullptr;
    return safe->d.encrypted->enc_data->algorithm;
}

// Checks the MAC with the password, after weighing each try. PKCS #12 tells no password
// from an empty one, so an empty field tries both, as PKCS12_parse does.
Password verifyMac(const PKCS12 *bundle, const QByteArray &password, WorkBudget &budget)
{
    const bool macPresent = PKCS12_mac_present(bundle) == 1;
    std::vector<Password> candidates;
    if (!password.isEmpty())
        candidates.push_back({password.constData(), static_cast<int>(password.size())});
    else
        candidates = {{nullptr, 0}, {"", 0}};
    if (!macPresent)
        return candidates.front();

    const X509_ALGOR *algorithm = nullptr;
    const ASN1_INTEGER *iterations = nullptr;
    PKCS12_get0_mac(nullptr, &algorithm, nullptr, &iterations, bundle);
    Cost cost;
    cost.work = iterations ? integerValue(iterations) : 1;
    for (const Password &candidate : candidates) {
        budget.spend(cost);
        budget.spend(algorithm);
        if (PKCS12_verify_mac(const_cast<PKCS12 *>(bundle), candidate.data, candidate.length) == 1) {
            ERR_clear_error();
            return candidate;
        }
    }
    ERR_raise(ERR_LIB_PKCS12, PKCS12_R_MAC_VERIFY_FAILURE);
    damaged();
}

// The bags in file order, as PKCS12_parse takes them: the first key, every X.509 certificate.
class BagWalk
{
public:
    BagWalk(Password typed, WorkBudget &work)
        : password(typed)
        , budget(work)
    { }

    void walk(const STACK_OF(PKCS12_SAFEBAG) * bags)
    {
        for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i)
            visit(sk_PKCS12_SAFEBAG_value(bags, i));
    }

    std::optional<QByteArray> keyDer;
    std::vector<X509Ptr> certificates;

private:
    void visit(const PKCS12_SAFEBAG *bag)
    {
        switch (PKCS12_SAFEBAG_get_nid(bag)) {
        case NID_keyBag:
            if (!keyDer)
                keyDer = encode(PKCS12_SAFEBAG_get0_p8inf(bag));
            break;
        case NID_pkcs8ShroudedKeyBag:
            if (!keyDer) {
                const X509_ALGOR *algorithm = nullptr;
                X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &algorithm, nullptr);
                budget.spend(algorithm);
                const Pkcs8Ptr info(PKCS12_decrypt_skey(bag, password.data, password.length));
                if (!info)
                    damaged();
                keyDer = encode(info.get());
            }
            break;
        case NID_certBag:
            if (PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate) {
                X509Ptr certificate(PKCS12_SAFEBAG_get1_cert(bag));
                if (!certificate)
                    damaged();
                certificates.push_back(std::move(certificate));
            }
            break;
        case NID_safeContentsBag:
            walk(PKCS12_SAFEBAG_get0_safes(bag));
            break;
        default:
            break;
        }
    }

    static QByteArray encode(const PKCS8_PRIV_KEY_INFO *info)
    {
        unsigned char *out = nullptr;
        const int length = info ? i2d_PKCS8_PRIV_KEY_INFO(info, &out) : 0;
        const OpenSslBufferPtr<> owned(out);
        if (length < 1)
            damaged();
        return QByteArray(reinterpret_cast<const char *>(out), length);
    }

    Password password;
    WorkBudget &budget;
};

QByteArray certificateDer(X509 *certificate)
{
    unsigned char *out = nullptr;
    const int length = i2d_X509(certificate, &out);
    const OpenSslBufferPtr<> owned(out);
    if (length < 1)
        throwOpenSslError(QStringLiteral("Cannot encode the certificate"));
    return QByteArray(reinterpret_cast<const char *>(out), length);
}

} // namespace

Pkcs12Contents readPkcs12(const PKCS12 *bundle, const QByteArray &password)
{
    const Pkcs7StackPtr safes(PKCS12_unpack_authsafes(bundle));
    if (!safes)
        damaged();

    // The MAC and the encrypted safes are weighed together before anything is derived, so a
    // file of many expensive safes is refused at once.
    WorkBudget budget;
    for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
        if (const X509_ALGOR *algorithm = safeAlgorithm(sk_PKCS7_value(safes.get(), i)))
            budget.spend(algorithm);
    }
    const Password used = verifyMac(bundle, password, budget);
    BagWalk bags(used, budget);
    for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
        PKCS7 *safe = sk_PKCS7_value(safes.get(), i);
        SafeBagStackPtr contents;
        switch (OBJ_obj2nid(safe->type)) {
        case NID_pkcs7_data:
            contents.reset(PKCS12_unpack_p7data(safe));
            break;
        case NID_pkcs7_encrypted:
            contents.reset(PKCS12_unpack_p7encdata(safe, used.data, used.length));
            break;
        default:
            continue;
        }
        if (!contents)
            damaged();
        bags.walk(contents.get());
    }
    ERR_clear_error();

    Pkcs12Contents result;
    if (!bags.keyDer)
        return result;
    const PkeyPtr key = parseKey(*bags.keyDer);
    result.privateKey = exportPrivateKey(key.get(), false);
    for (const X509Ptr &certificate : bags.certificates) {
        const ErrorQueueMark probe;
        const bool belongs = X509_check_private_key(certificate.get(), key.get()) == 1;
        if (belongs) {
            result.certificate = certificateDer(certificate.get());
            break;
        }
    }
    return result;
}
