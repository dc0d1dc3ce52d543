#include "KeyCodecs.h"

#include "KeyChecks.h"
#include "ValueText.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include <array>
#include <functional>
#include <vector>

namespace {

// A key built from parameters; null when OpenSSL refuses them (its errors stay queued).
PkeyPtr keyFromData(const char *type, int selection, OSSL_PARAM *parameters)
{
    const PkeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
    EVP_PKEY *built = nullptr;
    const bool ok = parameters && context && EVP_PKEY_fromdata_init(context.get()) == 1
        && EVP_PKEY_fromdata(context.get(), &built, selection, parameters) == 1;
    PkeyPtr key(built);
    if (!ok)
        key.reset();
    return key;
}

QByteArray minimalBytes(const BIGNUM *number)
{
    QByteArray bytes((BN_num_bits(number) + 7) / 8, '\0');
    BN_bn2bin(number, reinterpret_cast<unsigned char *>(bytes.data()));
    return bytes;
}

// The key's curve, named or explicit; null when OpenSSL cannot rebuild it.
EcGroupPtr keyGroup(EVP_PKEY *key)
{
    const ErrorQueueMark probe;
    OSSL_PARAM *parameters = nullptr;
    EcGroupPtr group;
    if (EVP_PKEY_todata(key, EVP_PKEY_KEY_PARAMETERS, &parameters) == 1) {
        ParamPtr owned(parameters);
        group.reset(EC_GROUP_new_from_params(owned.get(), nullptr, nullptr));
    }
    return group;
}

// Byte lengths of an elliptic-curve key: coordinates by the field, the scalar by the order.
// They differ on curves such as secp224k1, whose order is one bit longer than its field.
struct EcLengths
{
    int field = 0;
    int order = 0;
};

EcLengths ecLengths(EVP_PKEY *key, const EC_GROUP *group)
{
    if (group) {
        return {static_cast<int>((EC_GROUP_get_degree(group) + 7) / 8), (EC_GROUP_order_bits(group) + 7) / 8};
    }
    const int length = (EVP_PKEY_get_bits(key) + 7) / 8;
    return {length, length};
}

// The compressed point. On binary curves the prefix bit is not the parity of Y, so the
// curve's own encoder writes it whenever the curve is known.
QByteArray compressedPoint(const EC_GROUP *group, const QByteArray &uncompressed, const BIGNUM *y, int field)
{
    if (group) {
        EcPointPtr point(EC_POINT_new(group));
        QByteArray encoded(1 + field, '\0');
        if (point
            && EC_POINT_oct2point(group, point.get(),
                                  reinterpret_cast<const unsigned char *>(uncompressed.constData()),
                                  static_cast<size_t>(uncompressed.size()), nullptr)
                == 1
            && EC_POINT_point2oct(group, point.get(), POINT_CONVERSION_COMPRESSED,
                                  reinterpret_cast<unsigned char *>(encoded.data()),
                                  static_cast<size_t>(encoded.size()), nullptr)
                == static_cast<size_t>(encoded.size()))
            return encoded;
        ERR_clear_error();
    }
    return (BN_is_odd(y) ? '\x03' : '\x02') + uncompressed.mid(1, field);
}

QByteArray rawFromOpenSsl(EVP_PKEY *key, bool privateKey)
{
    size_t length = 0;
    const auto get = privateKey ? EVP_PKEY_get_raw_private_key : EVP_PKEY_get_raw_public_key;
    if (get(key, nullptr, &length) == 1) {
        QByteArray bytes(static_cast<qsizetype>(length), '\0');
        if (get(key, reinterpret_cast<unsigned char *>(bytes.data()), &length) == 1) {
            bytes.truncate(static_cast<qsizetype>(length));
            return bytes;
        }
    }
    ERR_clear_error();
    const char *name = privateKey ? OSSL_PKEY_PARAM_PRIV_KEY : OSSL_PKEY_PARAM_PUB_KEY;
    if (EVP_PKEY_get_octet_string_param(key, name, nullptr, 0, &length) == 1 && length > 0) {
        QByteArray bytes(static_cast<qsizetype>(length), '\0');
        if (EVP_PKEY_get_octet_string_param(key, name, reinterpret_cast<unsigned char *>(bytes.data()),
                                            length, &length)
            == 1) {
            bytes.truncate(static_cast<qsizetype>(length));
            if (!bytes.isEmpty())
                return bytes;
        }
    }
    const QString type = keyTypeName(key);
    throwOpenSslError(
        privateKey ? QStringLiteral("This is not a private key, or %1 has no raw private form").arg(type)
                   : QStringLiteral("%1 has no raw public form").arg(type));
}

int curveNid(const QByteArray &curve)
{
    int nid = EC_curve_nist2nid(curve.constData());
    if (nid == NID_undef)
        nid = OBJ_sn2nid(curve.constData());
    if (nid == NID_undef)
        nid = OBJ_ln2nid(curve.constData());
    return nid;
}

PkeyPtr ecKeyFromRaw(const QByteArray &type, const QString &curve, const QByteArray &bytes, bool privateKey)
{
    const QByteArray curveName = curve.toLatin1();
    const int nid = curveNid(curveName);
    if (nid == NID_undef)
        throwOpenSslError(QStringLiteral("Unknown curve %1").arg(curve));
    EcGroupPtr group(EC_GROUP_new_by_curve_name(nid));
    if (!group)
        throwOpenSslError(QStringLiteral("Unknown curve %1").arg(curve));
    const int field = static_cast<int>((EC_GROUP_get_degree(group.get()) + 7) / 8);
    const int orderLength = (EC_GROUP_order_bits(group.get()) + 7) / 8;

    BignumPtr scalar;
    QByteArray point;
    if (privateKey) {
        if (bytes.size() > orderLength) {
            throwOpenSslError(QStringLiteral("A %1 private key has %2 bytes, got %3")
                                  .arg(curve, QString::number(orderLength), QString::number(bytes.size())));
        }
        scalar.reset(BN_bin2bn(reinterpret_cast<const unsigned char *>(bytes.constData()),
                               static_cast<int>(bytes.size()), nullptr));
        if (!scalar || BN_is_zero(scalar.get())
            || BN_cmp(scalar.get(), EC_GROUP_get0_order(group.get())) >= 0)
            throwOpenSslError(QStringLiteral("The private key must be between 1 and the curve order − 1"));
        EcPointPtr product(EC_POINT_new(group.get()));
        if (!product
            || EC_POINT_mul(group.get(), product.get(), scalar.get(), nullptr, nullptr, nullptr) != 1)
            throwOpenSslError(QStringLiteral("Cannot compute the public key"));
        point = QByteArray(1 + 2 * field, '\0');
        const size_t written = EC_POINT_point2oct(group.get(), product.get(), POINT_CONVERSION_UNCOMPRESSED,
                                                  reinterpret_cast<unsigned char *>(point.data()),
                                                  static_cast<size_t>(point.size()), nullptr);
        if (written != static_cast<size_t>(point.size()))
            throwOpenSslError(QStringLiteral("Cannot encode the public key"));
    } else if (bytes.size() == 2 * field) {
        point = '\x04' + bytes;
    } else if (bytes.size() == 1 + 2 * field || bytes.size() == 1 + field) {
        point = bytes;
    } else {
        throwOpenSslError(
            QStringLiteral("A %1 public key is a %2-byte uncompressed (04‖X‖Y), %3-byte compressed "
                           "(02/03‖X) or %4-byte X‖Y point; got %5 bytes (X alone does not "
                           "determine the point)")
                .arg(curve, QString::number(1 + 2 * field), QString::number(1 + field),
                     QString::number(2 * field), QString::number(bytes.size())));
    }

    const QString invalid = QStringLiteral("Not a valid %1 %2 key")
                                .arg(curve,
                                     privateKey ? QStringLiteral("private")
                                                : QStringLiteral("public (is the point on the curve?)"));
    // The short name, which OpenSSL's "group" parameter always understands.
    const char *groupName = OBJ_nid2sn(nid);
    ParamBldPtr builder(OSSL_PARAM_BLD_new());
    if (!builder || !groupName
        || OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, groupName, 0) != 1
        || OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.constData(),
                                            static_cast<size_t>(point.size()))
            != 1
        || (privateKey && OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar.get()) != 1))
        throwOpenSslError(invalid);
    const ParamPtr parameters(OSSL_PARAM_BLD_to_param(builder.get()));
    PkeyPtr key = keyFromData(type.constData(), privateKey ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                              parameters.get());
    if (!key)
        throwOpenSslError(invalid);
    return key;
}

struct JwkEcCurve
{
    const char *jwkName;
    const char *groupName;
    const char *curve;
};

constexpr std::array<JwkEcCurve, 4> jwkEcCurves {{
    {"P-256", "prime256v1", "P-256"},
    {"P-384", "secp384r1", "P-384"},
    {"P-521", "secp521r1", "P-521"},
    {"secp256k1", "secp256k1", "secp256k1"},
}};

struct JwkOkpCurve
{
    const char *jwkName;
    const char *keyType;
};

constexpr std::array<JwkOkpCurve, 4> jwkOkpCurves {{
    {"Ed25519", "ED25519"},
    {"Ed448", "ED448"},
    {"X25519", "X25519"},
    {"X448", "X448"},
}};

} // namespace

bool tryEncodeKey(EVP_PKEY *key, int selection, const char *format, const char *structure, QByteArray &output)
{
    EncoderCtxPtr context(OSSL_ENCODER_CTX_new_for_pkey(key, selection, format, structure, nullptr));
    if (!context || OSSL_ENCODER_CTX_get_num_encoders(context.get()) <= 0)
        return false;
    unsigned char *data = nullptr;
    size_t length = 0;
    const int encoded = OSSL_ENCODER_to_data(context.get(), &data, &length);
    // Private encodings are wiped when released.
    const std::unique_ptr<unsigned char, std::function<void(unsigned char *)>> owned(
        data, [length](unsigned char *bytes) { OPENSSL_clear_free(bytes, length); });
    if (encoded != 1)
        return false;
    output = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(length));
    return true;
}

QByteArray keyGroupName(EVP_PKEY *key)
{
    const ErrorQueueMark probe;
    char name[80] = {};
    size_t length = 0;
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, name, sizeof name, &length) != 1)
        name[0] = '\0';
    return QByteArray(name);
}

bool hasPrivateKey(EVP_PKEY *key)
{
    const ErrorQueueMark probe;
    QByteArray ignored;
    return tryEncodeKey(key, EVP_PKEY_KEYPAIR, "DER", "PrivateKeyInfo", ignored);
}

QByteArray encodeKey(EVP_PKEY *key, bool privateKey, const QString &format, const QString &structure)
{
    const QByteArray formatName = format.toLatin1();
    const QByteArray structureName = structure.toLatin1();
    QByteArray output;
    if (!tryEncodeKey(key, privateKey ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, formatName.constData(),
                      structureName.constData(), output))
        throwOpenSslError(QStringLiteral("This key type cannot be encoded as %1 %2").arg(structure, format));
    return output;
}

QByteArray exportPrivateKey(EVP_PKEY *key, bool pem)
{
    QByteArray output;
    if (!tryEncodeKey(key, EVP_PKEY_KEYPAIR, pem ? "PEM" : "DER", "PrivateKeyInfo", output))
        throwOpenSslError(QStringLiteral("Cannot export private key"));
    return output;
}

QByteArray exportPublicKey(EVP_PKEY *key, bool pem)
{
    QByteArray output;
    if (!tryEncodeKey(key, EVP_PKEY_PUBLIC_KEY, pem ? "PEM" : "DER", "SubjectPublicKeyInfo", output))
        throwOpenSslError(QStringLiteral("Cannot export public key"));
    return output;
}

QByteArray bnToBytes(const BIGNUM *number, int length)
{
    QByteArray bytes(length, '\0');
    if (BN_bn2binpad(number, reinterpret_cast<unsigned char *>(bytes.data()), length) != length)
        throwOpenSslError(QStringLiteral("Value does not fit in %1 bytes").arg(length));
    return bytes;
}

QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString rsaParamBase64Url(EVP_PKEY *key, const char *name)
{
    const BignumPtr value = bnParam(key, name);
    if (!value)
        throwOpenSslError(QStringLiteral("Cannot read the RSA key"));
    return base64Url(minimalBytes(value.get()));
}

QByteArray rawKeyBytes(EVP_PKEY *key, bool privateKey, PointFormat format)
{
    if (EVP_PKEY_is_a(key, "EC") || EVP_PKEY_is_a(key, "SM2")) {
        const EcGroupPtr group = keyGroup(key);
        const EcLengths lengths = ecLengths(key, group.get());
        if (privateKey) {
            const BignumPtr scalar = bnParam(key, OSSL_PKEY_PARAM_PRIV_KEY);
            if (!scalar)
                throwOpenSslError(QStringLiteral("This is not a private key"));
            return bnToBytes(scalar.get(), lengths.order);
        }
        const BignumPtr x = bnParam(key, OSSL_PKEY_PARAM_EC_PUB_X);
        const BignumPtr y = bnParam(key, OSSL_PKEY_PARAM_EC_PUB_Y);
        if (!x || !y)
            throwOpenSslError(QStringLiteral("The key has no public point"));
        const QByteArray xy = bnToBytes(x.get(), lengths.field) + bnToBytes(y.get(), lengths.field);
        switch (format) {
        case PointFormat::Uncompressed:
            return '\x04' + xy;
        case PointFormat::Compressed:
            return compressedPoint(group.get(), '\x04' + xy, y.get(), lengths.field);
        case PointFormat::XY:
            return xy;
        case PointFormat::XOnly:
            break;
        }
        return xy.left(lengths.field);
    }
    if (EVP_PKEY_is_a(key, "RSA") || EVP_PKEY_is_a(key, "RSA-PSS")) {
        if (privateKey) {
            throwOpenSslError(
                QStringLiteral("RSA private keys have no single raw form (they consist of n, e, d, p, "
                               "q, …); use Encode Key with PKCS #1 instead"));
        }
        const BignumPtr modulus = bnParam(key, OSSL_PKEY_PARAM_RSA_N);
        if (!modulus)
            throwOpenSslError(QStringLiteral("Cannot read the RSA modulus"));
        return minimalBytes(modulus.get());
    }
    if (EVP_PKEY_is_a(key, "DH")) {
        const BignumPtr prime = bnParam(key, OSSL_PKEY_PARAM_FFC_P);
        const BignumPtr value = bnParam(key, privateKey ? OSSL_PKEY_PARAM_PRIV_KEY : OSSL_PKEY_PARAM_PUB_KEY);
        if (!prime || !value)
            throwOpenSslError(privateKey ? QStringLiteral("This is not a private key")
                                         : QStringLiteral("Cannot read the key"));
        return bnToBytes(value.get(), (BN_num_bits(prime.get()) + 7) / 8);
    }
    return rawFromOpenSsl(key, privateKey);
}

PkeyPtr keyFromRaw(const QString &type, const QString &curve, const QByteArray &bytes, bool privateKey)
{
    const QByteArray typeName = type.toLatin1();
    if (typeName == "EC" || typeName == "SM2") {
        PkeyPtr key = ecKeyFromRaw(typeName, curve, bytes, privateKey);
        checkKeyConsistency(key.get(), privateKey);
        return key;
    }
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const size_t length = static_cast<size_t>(bytes.size());
    PkeyPtr key(privateKey
                    ? EVP_PKEY_new_raw_private_key_ex(nullptr, typeName.constData(), nullptr, data, length)
                    : EVP_PKEY_new_raw_public_key_ex(nullptr, typeName.constData(), nullptr, data, length));
    if (!key) {
        throwOpenSslError(QStringLiteral("Not a valid raw %1 %2 key (%3 bytes)")
                              .arg(type, privateKey ? QStringLiteral("private") : QStringLiteral("public"),
                                   QString::number(bytes.size())));
    }
    checkKeyConsistency(key.get(), privateKey);
    return key;
}

QByteArray keyToJwk(EVP_PKEY *key, bool privateKey)
{
    if (privateKey && !hasPrivateKey(key))
        throwOpenSslError(QStringLiteral("This is not a private key"));
    QJsonObject jwk;
    if (EVP_PKEY_is_a(key, "RSA")) {
        jwk.insert(QStringLiteral("kty"), QStringLiteral("RSA"));
        jwk.insert(QStringLiteral("n"), rsaParamBase64Url(key, OSSL_PKEY_PARAM_RSA_N));
        jwk.insert(QStringLiteral("e"), rsaParamBase64Url(key, OSSL_PKEY_PARAM_RSA_E));
        if (privateKey) {
            jwk.insert(QStringLiteral("d"), rsaParamBase64Url(key, OSSL_PKEY_PARAM_RSA_D));
            jwk.insert(QStringLiteral("p"), rsaParamBase64Url(key, OSSL_PKEY_PARAM_RSA_FACTOR1));
            jwk.insert(QStringLiteral("q"), rsaParamBase64Url(key, OSSL_PKEY_PARAM_RSA_FACTOR2));
            jwk.insert(QStringLiteral("dp"), rsaParamBase64Url(key, OSSL_PKEY_PARAM_RSA_EXPONENT1));
            jwk.insert(QStringLiteral("dq"), rsaParamBase64Url(key, OSSL_PKEY_PARAM_RSA_EXPONENT2));
            jwk.insert(QStringLiteral("qi"), rsaParamBase64Url(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1));
        }
    } else if (EVP_PKEY_is_a(key, "EC")) {
        const QByteArray group = keyGroupName(key);
        const JwkEcCurve *row = nullptr;
        for (const JwkEcCurve &candidate : jwkEcCurves) {
            if (group == candidate.groupName) {
                row = &candidate;
                break;
            }
        }
        if (!row) {
            throwOpenSslError(
                QStringLiteral("JWK has no name for the curve %1 (P-256, P-384, P-521 and secp256k1 "
                               "are supported)")
                    .arg(QString::fromUtf8(group)));
        }
        const QByteArray xy = rawKeyBytes(key, false, PointFormat::XY);
        jwk.insert(QStringLiteral("kty"), QStringLiteral("EC"));
        jwk.insert(QStringLiteral("crv"), QString::fromLatin1(row->jwkName));
        jwk.insert(QStringLiteral("x"), base64Url(xy.left(xy.size() / 2)));
        jwk.insert(QStringLiteral("y"), base64Url(xy.mid(xy.size() / 2)));
        if (privateKey)
            jwk.insert(QStringLiteral("d"), base64Url(rawKeyBytes(key, true)));
    } else {
        const JwkOkpCurve *row = nullptr;
        for (const JwkOkpCurve &candidate : jwkOkpCurves) {
            if (EVP_PKEY_is_a(key, candidate.keyType)) {
                row = &candidate;
                break;
            }
        }
        if (!row) {
            throwOpenSslError(
                QStringLiteral("%1 keys have no JWK form (RSA, EC, Ed25519, Ed448, X25519 and X448 do)")
                    .arg(keyTypeName(key)));
        }
        jwk.insert(QStringLiteral("kty"), QStringLiteral("OKP"));
        jwk.insert(QStringLiteral("crv"), QString::fromLatin1(row->jwkName));
        jwk.insert(QStringLiteral("x"), base64Url(rawKeyBytes(key, false)));
        if (privateKey)
            jwk.insert(QStringLiteral("d"), base64Url(rawKeyBytes(key, true)));
    }
    return QJsonDocument(jwk).toJson(QJsonDocument::Indented);
}

QByteArray jwkBytes(const QJsonObject &jwk, const QString &member)
{
    const QJsonValue value = jwk.value(member);
    if (!value.isString())
        throwOpenSslError(QStringLiteral("The JWK has no \"%1\"").arg(member));
    const auto decoded = QByteArray::fromBase64Encoding(
        value.toString().toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throwOpenSslError(QStringLiteral("JWK \"%1\" is not base64url").arg(member));
    return decoded.decoded;
}

PkeyPtr keyFromJwk(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throwOpenSslError(QStringLiteral("Not a valid JWK (%1)").arg(error.errorString()));
    const QJsonObject jwk = document.object();
    const QString kty = jwk.value(QStringLiteral("kty")).toString();
    const QString crv = jwk.value(QStringLiteral("crv")).toString();
    const bool privateKey = jwk.contains(QStringLiteral("d"));

    if (kty == QLatin1String("EC")) {
        const JwkEcCurve *row = nullptr;
        for (const JwkEcCurve &candidate : jwkEcCurves) {
            if (crv == QLatin1String(candidate.jwkName)) {
                row = &candidate;
                break;
            }
        }
        if (!row)
            throwOpenSslError(QStringLiteral("Unsupported JWK curve \"%1\"").arg(quotedText(crv)));
        const QByteArray x = jwkBytes(jwk, QStringLiteral("x"));
        const QByteArray y = jwkBytes(jwk, QStringLiteral("y"));
        if (x.size() != y.size())
            throwOpenSslError(QStringLiteral("JWK x and y differ in length"));
        const QString curve = QString::fromLatin1(row->curve);
        if (privateKey) {
            PkeyPtr key = keyFromRaw(QStringLiteral("EC"), curve, jwkBytes(jwk, QStringLiteral("d")), true);
            if (rawKeyBytes(key.get(), false, PointFormat::XY) != x + y)
                throwOpenSslError(QStringLiteral("JWK x / y do not belong to d"));
            return key;
        }
        return keyFromRaw(QStringLiteral("EC"), curve, '\x04' + x + y, false);
    }
    if (kty == QLatin1String("OKP")) {
        const JwkOkpCurve *row = nullptr;
        for (const JwkOkpCurve &candidate : jwkOkpCurves) {
            if (crv == QLatin1String(candidate.jwkName)) {
                row = &candidate;
                break;
            }
        }
        if (!row)
            throwOpenSslError(QStringLiteral("Unsupported JWK curve \"%1\"").arg(quotedText(crv)));
        const QByteArray bytes = jwkBytes(jwk, privateKey ? QStringLiteral("d") : QStringLiteral("x"));
        return keyFromRaw(QString::fromLatin1(row->keyType), QString(), bytes, privateKey);
    }
    if (kty == QLatin1String("RSA")) {
        struct Member
        {
            const char *jwkName;
            const char *parameter;
        };
        std::vector<Member> members {{"n", OSSL_PKEY_PARAM_RSA_N}, {"e", OSSL_PKEY_PARAM_RSA_E}};
        if (privateKey) {
            // OpenSSL keeps a key of n, e and d alone, but no encoder can write it as PKCS #8.
            if (!jwk.contains(QStringLiteral("p"))) {
                throwOpenSslError(
                    QStringLiteral("This RSA JWK has \"d\" but not \"p\", \"q\", \"dp\", \"dq\" and "
                                   "\"qi\"; a private key without them cannot be used or written as "
                                   "PKCS #8"));
            }
            members.insert(members.end(),
                           {{"d", OSSL_PKEY_PARAM_RSA_D},
                            {"p", OSSL_PKEY_PARAM_RSA_FACTOR1},
                            {"q", OSSL_PKEY_PARAM_RSA_FACTOR2},
                            {"dp", OSSL_PKEY_PARAM_RSA_EXPONENT1},
                            {"dq", OSSL_PKEY_PARAM_RSA_EXPONENT2},
                            {"qi", OSSL_PKEY_PARAM_RSA_COEFFICIENT1}});
        }
        const QString invalid = QStringLiteral("Invalid RSA JWK");
        ParamBldPtr builder(OSSL_PARAM_BLD_new());
        if (!builder)
            throwOpenSslError(invalid);
        std::vector<BignumPtr> numbers; // alive until the key is built
        for (const Member &member : members) {
            const QByteArray bytes = jwkBytes(jwk, QString::fromLatin1(member.jwkName));
            numbers.push_back(BignumPtr(BN_bin2bn(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                  static_cast<int>(bytes.size()), nullptr)));
            if (!numbers.back()
                || OSSL_PARAM_BLD_push_BN(builder.get(), member.parameter, numbers.back().get()) != 1)
                throwOpenSslError(invalid);
        }
        const ParamPtr parameters(OSSL_PARAM_BLD_to_param(builder.get()));
        PkeyPtr key
            = keyFromData("RSA", privateKey ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, parameters.get());
        if (!key)
            throwOpenSslError(invalid);
        // Numbers from a file: bounded before anything is computed with them, then checked
        // against each other (an empty "e" would sign with status Ok and never verify).
        checkKeySize(key.get());
        checkKeyConsistency(key.get(), privateKey);
        return key;
    }
    throwOpenSslError(QStringLiteral("Unsupported JWK key type \"%1\"").arg(quotedText(kty)));
}
