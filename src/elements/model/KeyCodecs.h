#pragma once

#include "OpenSslHelpers.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The forms a key takes between elements: DER or PEM in any structure the decoders know,
// PKCS #8 and SubjectPublicKeyInfo, bare ("raw") bytes and JSON Web Keys. Every failure
// goes through throwOpenSslError, so OpenSSL's reasons follow the message.

// Layout of an elliptic-curve public point in raw form; the value is the index of the
// "EC point" option. Coordinates are big-endian, left-padded to the field's byte length.
enum class PointFormat : int {
    Uncompressed = 0, // 04 ‖ X ‖ Y
    Compressed = 1, // 02/03 ‖ X
    XY = 2, // X ‖ Y
    XOnly = 3, // X
};

// A key from DER or PEM; a PEM text is read block by block until a key is found.
// Fails with "Input is not a valid key (DER or PEM expected)".
PkeyPtr parseKey(const QByteArray &bytes);

// The key's "group" parameter as OpenSSL names it ("prime256v1", "ffdhe2048"); empty when
// it has none. Leaves the error queue empty.
QByteArray keyGroupName(EVP_PKEY *key);

// Whether the key has a private part; leaves the error queue empty.
bool hasPrivateKey(EVP_PKEY *key);

// Encodes with the selection (EVP_PKEY_KEYPAIR or EVP_PKEY_PUBLIC_KEY), format ("DER",
// "PEM") and structure ("PrivateKeyInfo", "SubjectPublicKeyInfo", "type-specific", ...).
// On failure the output is unchanged and OpenSSL's errors stay queued.
bool tryEncodeKey(EVP_PKEY *key, int selection, const char *format, const char *structure,
                  QByteArray &output);
// Fails with "This key type cannot be encoded as %1 %2" (structure, format).
QByteArray encodeKey(EVP_PKEY *key, bool privateKey, const QString &format, const QString &structure);
// PKCS #8 PrivateKeyInfo; fails with "Cannot export private key".
QByteArray exportPrivateKey(EVP_PKEY *key, bool pem);
// SubjectPublicKeyInfo; fails with "Cannot export public key".
QByteArray exportPublicKey(EVP_PKEY *key, bool pem);

// The bare bytes of a key in the layout of its type (EC point or scalar, RSA modulus,
// DH value padded to the prime, or OpenSSL's raw form).
QByteArray rawKeyBytes(EVP_PKEY *key, bool privateKey, PointFormat format = PointFormat::Uncompressed);
// A key from bare bytes; curve is used for the types "EC" and "SM2" only.
PkeyPtr keyFromRaw(const QString &type, const QString &curve, const QByteArray &bytes, bool privateKey);

// JSON Web Key text (members sorted, indented); RSA, EC on the four named curves, OKP.
QByteArray keyToJwk(EVP_PKEY *key, bool privateKey);
PkeyPtr keyFromJwk(const QByteArray &json);

// A base64url member of a JWK; fails with "The JWK has no "%1"" or "JWK "%1" is not base64url".
QByteArray jwkBytes(const QJsonObject &jwk, const QString &member);
// The base64url of an RSA key parameter's minimal bytes; fails with "Cannot read the RSA key".
QString rsaParamBase64Url(EVP_PKEY *key, const char *name);
// Unpadded base64url.
QString base64Url(const QByteArray &bytes);
// Exactly length bytes, big-endian and left-padded; fails with "Value does not fit in %1 bytes".
QByteArray bnToBytes(const BIGNUM *number, int length);
