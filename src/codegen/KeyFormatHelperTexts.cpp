#include "HelperTexts.h"

namespace {

const HelperEntry keyFormatEntries[] = {
    {"key_raw",
     {R"cpp(// The bare key bytes, as Key to Raw gives them. For EC public keys point_format
// 0 = 04||X||Y (uncompressed), 1 = 02/03||X (compressed), 2 = X||Y, 3 = X only.
// EC coordinates are as long as the curve's field, the private scalar as its order.
static bytes bn_bytes(const BIGNUM *number, int size)
{
    bytes out(static_cast<size_t>(size));
    check(BN_bn2binpad(number, out.data(), size) == size, "value too large");
    return out;
}

static bytes raw_ec_key(EVP_PKEY *key, bool private_part, int point_format)
{
    owned<EC_GROUP> group(nullptr, EC_GROUP_free);
    OSSL_PARAM *params = nullptr;
    if (EVP_PKEY_todata(key, EVP_PKEY_KEY_PARAMETERS, &params) == 1) {
        owned<OSSL_PARAM> owned_params(params, OSSL_PARAM_free);
        group.reset(EC_GROUP_new_from_params(owned_params.get(), nullptr, nullptr));
    }
    ERR_clear_error();
    const int bits = EVP_PKEY_get_bits(key);
    const int field = group ? (EC_GROUP_get_degree(group.get()) + 7) / 8 : (bits + 7) / 8;
    const int order = group ? (EC_GROUP_order_bits(group.get()) + 7) / 8 : (bits + 7) / 8;
    if (private_part) {
        owned<BIGNUM> scalar = bn_param(key, OSSL_PKEY_PARAM_PRIV_KEY);
        check(scalar != nullptr, "This is not a private key");
        return bn_bytes(scalar.get(), order);
    }
    owned<BIGNUM> x = bn_param(key, OSSL_PKEY_PARAM_EC_PUB_X);
    owned<BIGNUM> y = bn_param(key, OSSL_PKEY_PARAM_EC_PUB_Y);
    check(x != nullptr && y != nullptr, "The key has no public point");
    bytes point{4};
    for (const bytes &coordinate : {bn_bytes(x.get(), field), bn_bytes(y.get(), field)})
        point.insert(point.end(), coordinate.begin(), coordinate.end());
    switch (point_format) {
    case 0:
        return point;
    case 1: {
        bytes compressed(1 + static_cast<size_t>(field));
        compressed[0] = BN_is_odd(y.get()) ? 3 : 2;
        std::copy(point.begin() + 1, point.begin() + 1 + field, compressed.begin() + 1);
        // On binary curves the prefix is not the parity of Y: the curve's own encoder knows.
        owned<EC_POINT> p(group ? EC_POINT_new(group.get()) : nullptr, EC_POINT_free);
        if (p && EC_POINT_oct2point(group.get(), p.get(), point.data(), point.size(), nullptr) == 1)
            EC_POINT_point2oct(group.get(), p.get(), POINT_CONVERSION_COMPRESSED, compressed.data(),
                               compressed.size(), nullptr);
        ERR_clear_error();
        return compressed;
    }
    case 2:
        return bytes(point.begin() + 1, point.end());
    default:
        return bytes(point.begin() + 1, point.begin() + 1 + field);
    }
}

static bytes key_to_raw(const bytes &key_bytes, bool private_part, int point_format = 0)
{
    owned<EVP_PKEY> key = load_key(key_bytes);
    const std::string type = EVP_PKEY_get0_type_name(key.get()) ? EVP_PKEY_get0_type_name(key.get()) : "";
    if (EVP_PKEY_is_a(key.get(), "EC") || EVP_PKEY_is_a(key.get(), "SM2"))
        return raw_ec_key(key.get(), private_part, point_format);
    if (EVP_PKEY_is_a(key.get(), "RSA") || EVP_PKEY_is_a(key.get(), "RSA-PSS")) {
        if (private_part)
            throw std::runtime_error("RSA private keys have no single raw form (they consist of n, e, d, p, q, …); "
                                     "use Encode Key with PKCS #1 instead");
        owned<BIGNUM> n = bn_param(key.get(), OSSL_PKEY_PARAM_RSA_N);
        check(n != nullptr, "Cannot read the RSA modulus");
        return bn_bytes(n.get(), BN_num_bytes(n.get()));
    }
    if (EVP_PKEY_is_a(key.get(), "DH")) {
        owned<BIGNUM> p = bn_param(key.get(), OSSL_PKEY_PARAM_FFC_P);
        owned<BIGNUM> value = bn_param(key.get(), private_part ? OSSL_PKEY_PARAM_PRIV_KEY : OSSL_PKEY_PARAM_PUB_KEY);
        check(p != nullptr && value != nullptr, private_part ? "This is not a private key" : "Cannot read the key");
        return bn_bytes(value.get(), BN_num_bytes(p.get()));
    }
    // Ed25519, X25519, Ed448, X448, ML-KEM, ML-DSA and the like have a raw form of their own.
    size_t length = 0;
    const auto get = private_part ? EVP_PKEY_get_raw_private_key : EVP_PKEY_get_raw_public_key;
    if (get(key.get(), nullptr, &length) == 1) {
        bytes out(length);
        if (get(key.get(), out.data(), &length) == 1) {
            out.resize(length);
            return out;
        }
    }
    ERR_clear_error();
    const char *name = private_part ? OSSL_PKEY_PARAM_PRIV_KEY : OSSL_PKEY_PARAM_PUB_KEY;
    if (EVP_PKEY_get_octet_string_param(key.get(), name, nullptr, 0, &length) == 1 && length > 0) {
        bytes out(length);
        if (EVP_PKEY_get_octet_string_param(key.get(), name, out.data(), length, &length) == 1 && length > 0) {
            out.resize(length);
            return out;
        }
    }
    check(0, private_part ? ("This is not a private key, or " + type + " has no raw private form").c_str()
                          : (type + " has no raw public form").c_str());
    return {};
}
)cpp",
      R"py(def key_to_raw(data, private_part, point_format="uncompressed"):
    """The bare key bytes (EC scalar / point, Ed25519 / X25519 bytes, RSA modulus)."""
    from cryptography.hazmat.primitives.asymmetric import dh, ec, rsa
    if private_part:
        name, private = key_type(data)
        if name in ("RSA", "RSA-PSS"):
            raise ValueError("RSA private keys have no single raw form (they consist of n, e, d, p, q, …); "
                             "use Encode Key with PKCS #1 instead")
        # DSA keys have no raw form in OpenSSL, where the package's words would name its own format.
        if not private or name == "DSA":
            raise ValueError("This is not a private key" if name in ("EC", "SM2", "DH")
                             else "This is not a private key, or %s has no raw private form" % name)
        key = load_private_key(data)
        if isinstance(key, ec.EllipticCurvePrivateKey):
            # The package's curves have orders as long as their fields.
            return key.private_numbers().private_value.to_bytes((key.curve.key_size + 7) // 8, "big")
        if isinstance(key, dh.DHPrivateKey):
            p = key.parameters().parameter_numbers().p
            return key.private_numbers().x.to_bytes((p.bit_length() + 7) // 8, "big")
        if type(key).__name__.startswith(("MLKEM", "MLDSA")):
            return expanded_key(key, data)
        return key.private_bytes(serialization.Encoding.Raw, serialization.PrivateFormat.Raw,
                                 serialization.NoEncryption())
    if key_type(data)[0] == "DSA":
        raise ValueError("DSA has no raw public form")
    key = load_public_key(data)
    if isinstance(key, ec.EllipticCurvePublicKey):
        if point_format == "compressed":
            return key.public_bytes(serialization.Encoding.X962, serialization.PublicFormat.CompressedPoint)
        point = key.public_bytes(serialization.Encoding.X962, serialization.PublicFormat.UncompressedPoint)
        return {"uncompressed": point, "xy": point[1:], "x": point[1:1 + len(point) // 2]}[point_format]
    if isinstance(key, rsa.RSAPublicKey):
        n = key.public_numbers().n
        return n.to_bytes((n.bit_length() + 7) // 8, "big")
    if isinstance(key, dh.DHPublicKey):
        p = key.parameters().parameter_numbers().p
        return key.public_numbers().y.to_bytes((p.bit_length() + 7) // 8, "big")
    return key.public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)


def expanded_key(key, data):
    """OpenSSL's raw ML-KEM or ML-DSA private key is the expanded key, which the package cannot
    compute from a seed: it ends the PKCS #8 key that holds it (sizes of FIPS 203 and FIPS 204)."""
    size = {"MLKEM768PrivateKey": 2400, "MLKEM1024PrivateKey": 3168, "MLDSA44PrivateKey": 2560,
            "MLDSA65PrivateKey": 4032, "MLDSA87PrivateKey": 4896}[type(key).__name__]
    der = key_der(data)
    if len(der) <= size:
        unsupported("The expanded private key of a seed-only ML-KEM or ML-DSA key")
    return der[-size:]
)py"}},

    {"raw_key",
     {R"cpp(// A key pair from bare bytes, as Raw to Key builds it. The type is "EC" or "SM2" (with a
// curve), "ED25519", "X25519", "ML-KEM-768" and so on; for a public key the private half stays empty.
static KeyPair raw_to_key(const char *type, const char *curve, const bytes &raw, bool private_part)
{
    owned<EVP_PKEY> key(nullptr, EVP_PKEY_free);
    if (curve) {
        int nid = EC_curve_nist2nid(curve);
        if (nid == NID_undef)
            nid = OBJ_sn2nid(curve);
        if (nid == NID_undef)
            nid = OBJ_ln2nid(curve);
        owned<EC_GROUP> group(EC_GROUP_new_by_curve_name(nid), EC_GROUP_free);
        check(group != nullptr, ("Unknown curve " + std::string(curve)).c_str());
        const size_t field = (static_cast<size_t>(EC_GROUP_get_degree(group.get())) + 7) / 8;
        const size_t order = (static_cast<size_t>(EC_GROUP_order_bits(group.get())) + 7) / 8;
        owned<BIGNUM> scalar(nullptr, BN_clear_free);
        bytes point;
        if (private_part) {
            if (raw.size() > order)
                throw std::runtime_error("A " + std::string(curve) + " private key has " + std::to_string(order)
                                         + " bytes, got " + std::to_string(raw.size()));
            scalar.reset(BN_bin2bn(data_of(raw), static_cast<int>(raw.size()), nullptr));
            check(scalar && !BN_is_zero(scalar.get()) && BN_cmp(scalar.get(), EC_GROUP_get0_order(group.get())) < 0,
                  "The private key must be between 1 and the curve order − 1");
            owned<EC_POINT> product(EC_POINT_new(group.get()), EC_POINT_free);
            check(product && EC_POINT_mul(group.get(), product.get(), scalar.get(), nullptr, nullptr, nullptr) == 1,
                  "Cannot compute the public key");
            point.resize(1 + 2 * field);
            check(EC_POINT_point2oct(group.get(), product.get(), POINT_CONVERSION_UNCOMPRESSED, point.data(),
                                     point.size(), nullptr)
                      == point.size(),
                  "Cannot encode the public key");
        } else if (raw.size() == 2 * field) {
            point = bytes{4};
            point.insert(point.end(), raw.begin(), raw.end());
        } else if (raw.size() == 1 + 2 * field || raw.size() == 1 + field) {
            point = raw;
        } else {
            throw std::runtime_error("A " + std::string(curve) + " public key is a " + std::to_string(1 + 2 * field)
                                     + "-byte uncompressed (04‖X‖Y), " + std::to_string(1 + field)
                                     + "-byte compressed (02/03‖X) or " + std::to_string(2 * field)
                                     + "-byte X‖Y point; got " + std::to_string(raw.size())
                                     + " bytes (X alone does not determine the point)");
        }
        const std::string invalid = "Not a valid " + std::string(curve)
                                    + (private_part ? " private key" : " public (is the point on the curve?) key");
        Params params;
        params.utf8(OSSL_PKEY_PARAM_GROUP_NAME, OBJ_nid2sn(nid)).octets(OSSL_PKEY_PARAM_PUB_KEY, point);
        if (scalar)
            OSSL_PARAM_BLD_push_BN(params.bld, OSSL_PKEY_PARAM_PRIV_KEY, scalar.get());
        owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr), EVP_PKEY_CTX_free);
        EVP_PKEY *built = nullptr;
        const bool made = ctx && params.get() && EVP_PKEY_fromdata_init(ctx.get()) == 1
                          && EVP_PKEY_fromdata(ctx.get(), &built, private_part ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                                               params.get())
                                 == 1;
        key.reset(built);
        check(made, invalid.c_str());
    } else {
        key.reset(private_part ? EVP_PKEY_new_raw_private_key_ex(nullptr, type, nullptr, data_of(raw), raw.size())
                               : EVP_PKEY_new_raw_public_key_ex(nullptr, type, nullptr, data_of(raw), raw.size()));
        check(key != nullptr, ("Not a valid raw " + std::string(type) + (private_part ? " private" : " public")
                               + " key (" + std::to_string(raw.size()) + " bytes)")
                                  .c_str());
    }
    return {private_part ? save_key(key.get(), true) : bytes(), save_key(key.get(), false)};
}
)cpp",
      R"py(def raw_ec_key(raw, curve, private_part, label):
    """An EC key from bare bytes as Raw to Key reads them: the scalar, or a point uncompressed, compressed
    or as X and Y; refused in the element's words."""
    size = (curve.key_size + 7) // 8
    if private_part:
        if len(raw) > size:
            raise ValueError("A %s private key has %d bytes, got %d" % (label, size, len(raw)))
        try:
            return ec.derive_private_key(int.from_bytes(raw, "big"), curve)
        except ValueError:
            raise ValueError("The private key must be between 1 and the curve order \u2212 1") from None
    if len(raw) not in (1 + 2 * size, 1 + size, 2 * size):
        raise ValueError("A %s public key is a %d-byte uncompressed (04\u2016X\u2016Y), %d-byte compressed "
                         "(02/03\u2016X) or %d-byte X\u2016Y point; got %d bytes (X alone does not determine the "
                         "point)" % (label, 1 + 2 * size, 1 + size, 2 * size, len(raw)))
    try:
        return ec.EllipticCurvePublicKey.from_encoded_point(curve, raw if len(raw) % 2 else b"\x04" + raw)
    except ValueError:
        raise ValueError("Not a valid %s public (is the point on the curve?) key" % label) from None


def raw_plain_key(kind, raw, private_part, label):
    """An Ed25519, Ed448, X25519 or X448 key from bare bytes, refused in the element's words."""
    try:
        return kind.from_private_bytes(raw) if private_part else kind.from_public_bytes(raw)
    except ValueError:
        raise ValueError("Not a valid raw %s %s key (%d bytes)"
                         % (label, "private" if private_part else "public", len(raw))) from None
)py"}},

    {"encode_key",
     {R"cpp(// The structure is "PrivateKeyInfo" or "SubjectPublicKeyInfo" (PKCS #8 / SPKI) or
// "type-specific" (PKCS #1 for RSA, SEC1 for EC); the format is "DER" or "PEM".
static bytes encode_key(const bytes &key_bytes, bool private_part, const char *format,
                                         const char *structure)
{
    owned<EVP_PKEY> key = load_key(key_bytes);
    owned<OSSL_ENCODER_CTX> ctx(OSSL_ENCODER_CTX_new_for_pkey(key.get(),
                                                              private_part ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                                                              format, structure, nullptr),
                                OSSL_ENCODER_CTX_free);
    unsigned char *data = nullptr;
    size_t length = 0;
    const bool encoded = ctx && OSSL_ENCODER_CTX_get_num_encoders(ctx.get()) > 0
                         && OSSL_ENCODER_to_data(ctx.get(), &data, &length) == 1;
    check(encoded, ("This key type cannot be encoded as " + std::string(structure) + " " + format).c_str());
    bytes out(data, data + length);
    OPENSSL_clear_free(data, length);
    return out;
}
)cpp",
      R"py(def encode_key(data, private_part, pem):
    """The key in the structure of its own type as OpenSSL writes it: PKCS #1 for RSA, SEC 1 for EC, and
    the DSA structures, which hold the domain parameters. Other key types have none."""
    encoding = serialization.Encoding.PEM if pem else serialization.Encoding.DER
    form = "PEM" if pem else "DER"
    refusal = "This key type cannot be encoded as type-specific " + form
    key = load_private_key(data, refusal) if private_part else load_public_key(data)
    if isinstance(key, dsa.DSAPublicKey):
        numbers = key.public_numbers()
        parameters = numbers.parameter_numbers
        der = der_value(0x30, b"".join(der_value(0x02, n.to_bytes(n.bit_length() // 8 + 1, "big"))
                                       for n in (numbers.y, parameters.p, parameters.q, parameters.g)))
        return pem_text(der, b"DSA PUBLIC KEY") if pem else der
    try:
        if private_part:
            return key.private_bytes(encoding, serialization.PrivateFormat.TraditionalOpenSSL,
                                     serialization.NoEncryption())
        return key.public_bytes(encoding, serialization.PublicFormat.PKCS1)
    except ValueError:
        # In the app's words: the package's differ between its releases.
        raise ValueError(refusal) from None
)py"}},

    {"pem",
     {R"cpp(static bytes key_to_pem(const bytes &key, bool private_key)
{
    return save_key(load_key(key).get(), private_key, "PEM");
}
)cpp",
      ""}},

    {"details",
     {R"cpp(static bytes key_details(const bytes &key_bytes)
{
    owned<EVP_PKEY> key = load_key(key_bytes);
    owned<BIO> bio(BIO_new(BIO_s_mem()), BIO_free_all);
    check(bio != nullptr, "Cannot describe the key");
    const char *type = EVP_PKEY_get0_type_name(key.get());
    BIO_printf(bio.get(), "Type: %s, %d bits, security %d bits\n", type ? type : "", EVP_PKEY_get_bits(key.get()),
               EVP_PKEY_get_security_bits(key.get()));
    // The private components only when the key has them.
    if (has_private_key(key.get()))
        EVP_PKEY_print_private(bio.get(), key.get(), 0, nullptr);
    else
        EVP_PKEY_print_public(bio.get(), key.get(), 0, nullptr);
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return bytes(data, data + length);
}
)cpp",
      R"py(def describe_key(data):
    try:
        key, kind = load_private_key(data), "private"
    except ValueError:
        key, kind = load_public_key(data), "public"
    size = ", %d bits" % key.key_size if hasattr(key, "key_size") else ""
    return ("%s (%s key%s)" % (type(key).__name__, kind, size)).encode()
)py"}},

    {"jwk",
     {R"cpp(// A JSON Web Key (RFC 7517, RFC 7518, RFC 8037), the text Encode Key writes: members in
// ascending order, four blanks of indent, byte values as base64url without padding.
static std::string base64url(const bytes &data)
{
    std::string out = text(base64_encode(data));
    std::replace(out.begin(), out.end(), '+', '-');
    std::replace(out.begin(), out.end(), '/', '_');
    out.erase(out.find_last_not_of('=') + 1);
    return out;
}

static bytes key_to_jwk(const bytes &key_bytes, bool private_part)
{
    owned<EVP_PKEY> key = load_key(key_bytes);
    if (private_part && !has_private_key(key.get()))
        throw std::runtime_error("This is not a private key");
    std::map<std::string, std::string> members;
    if (EVP_PKEY_is_a(key.get(), "RSA")) {
        const char *names[][2] = {{"n", "n"}, {"e", "e"}, {"d", "d"}, {"p", "rsa-factor1"}, {"q", "rsa-factor2"},
                                  {"dp", "rsa-exponent1"}, {"dq", "rsa-exponent2"}, {"qi", "rsa-coefficient1"}};
        members["kty"] = "RSA";
        for (size_t i = 0; i < (private_part ? 8u : 2u); ++i) {
            owned<BIGNUM> value = bn_param(key.get(), names[i][1]);
            check(value != nullptr, "Cannot read the RSA key");
            members[names[i][0]] = base64url(bn_bytes(value.get(), BN_num_bytes(value.get())));
        }
    } else if (EVP_PKEY_is_a(key.get(), "EC")) {
        char group[64] = {};
        size_t group_length = 0;
        if (EVP_PKEY_get_utf8_string_param(key.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &group_length)
            != 1)
            group[0] = '\0';
        ERR_clear_error();
        const std::map<std::string, std::string> curves{
            {"prime256v1", "P-256"}, {"secp384r1", "P-384"}, {"secp521r1", "P-521"}, {"secp256k1", "secp256k1"}};
        const auto curve = curves.find(group);
        if (curve == curves.end())
            throw std::runtime_error("JWK has no name for the curve " + std::string(group)
                                     + " (P-256, P-384, P-521 and secp256k1 are supported)");
        const bytes xy = key_to_raw(key_bytes, false, 2);
        members["kty"] = "EC";
        members["crv"] = curve->second;
        members["x"] = base64url(bytes(xy.begin(), xy.begin() + static_cast<long>(xy.size() / 2)));
        members["y"] = base64url(bytes(xy.begin() + static_cast<long>(xy.size() / 2), xy.end()));
        if (private_part)
            members["d"] = base64url(key_to_raw(key_bytes, true));
    } else {
        const char *curves[][2] = {{"ED25519", "Ed25519"}, {"ED448", "Ed448"}, {"X25519", "X25519"}, {"X448", "X448"}};
        for (const auto &curve : curves) {
            if (EVP_PKEY_is_a(key.get(), curve[0]))
                members["crv"] = curve[1];
        }
        if (members.empty()) {
            const char *type = EVP_PKEY_get0_type_name(key.get());
            throw std::runtime_error(std::string(type ? type : "")
                                     + " keys have no JWK form (RSA, EC, Ed25519, Ed448, X25519 and X448 do)");
        }
        members["kty"] = "OKP";
        members["x"] = base64url(key_to_raw(key_bytes, false));
        if (private_part)
            members["d"] = base64url(key_to_raw(key_bytes, true));
    }
    std::string json = "{\n";
    for (auto it = members.begin(); it != members.end(); ++it)
        json += "    \"" + it->first + "\": \"" + it->second + (std::next(it) == members.end() ? "\"\n" : "\",\n");
    return str(json + "}\n");
}
)cpp",
      R"py(def key_to_jwk(data, private_part):
    """A JSON Web Key (RFC 7517, RFC 7518, RFC 8037), the text Encode Key writes."""
    name, private = key_type(data)
    if private_part and not private:
        raise ValueError("This is not a private key")
    if name not in ("RSA", "EC", "ED25519", "ED448", "X25519", "X448"):
        raise ValueError("%s keys have no JWK form (RSA, EC, Ed25519, Ed448, X25519 and X448 do)" % name)
    key = load_private_key(data) if private_part else load_public_key(data)
    public = key.public_key() if private_part else key

    def b64(value):
        return base64.urlsafe_b64encode(value).rstrip(b"=").decode()

    def number(value):
        return b64(value.to_bytes((value.bit_length() + 7) // 8, "big"))

    if isinstance(public, rsa.RSAPublicKey):
        numbers = public.public_numbers()
        jwk = {"kty": "RSA", "n": number(numbers.n), "e": number(numbers.e)}
        if private_part:
            secret = key.private_numbers()
            jwk.update(d=number(secret.d), p=number(secret.p), q=number(secret.q), dp=number(secret.dmp1),
                       dq=number(secret.dmq1), qi=number(secret.iqmp))
    elif isinstance(public, ec.EllipticCurvePublicKey):
        curves = {"secp256r1": "P-256", "secp384r1": "P-384", "secp521r1": "P-521", "secp256k1": "secp256k1"}
        if public.curve.name not in curves:
            raise ValueError("JWK has no name for the curve %s (P-256, P-384, P-521 and secp256k1 are supported)"
                             % public.curve.name)
        xy = key_to_raw(data, False, "xy")
        jwk = {"kty": "EC", "crv": curves[public.curve.name], "x": b64(xy[:len(xy) // 2]), "y": b64(xy[len(xy) // 2:])}
        if private_part:
            jwk["d"] = b64(key_to_raw(data, True))
    else:
        curves = {ed25519.Ed25519PublicKey: "Ed25519", ed448.Ed448PublicKey: "Ed448",
                  x25519.X25519PublicKey: "X25519", x448.X448PublicKey: "X448"}
        names = [crv for kind, crv in curves.items() if isinstance(public, kind)]
        jwk = {"kty": "OKP", "crv": names[0], "x": b64(key_to_raw(data, False))}
        if private_part:
            jwk["d"] = b64(key_to_raw(data, True))
    return (json.dumps(jwk, indent=4, sort_keys=True) + "\n").encode()
)py"}},

};

} // namespace

HelperText keyFormatHelperText(QStringView key)
{
    return findHelperText(keyFormatEntries, key);
}
