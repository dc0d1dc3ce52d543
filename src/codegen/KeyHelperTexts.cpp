#include "HelperTexts.h"

namespace {

const HelperEntry keyEntries[] = {
    {"keys",
     {R"cpp(// Keys are passed around as DER (or PEM) bytes, as between the elements.
static owned<EVP_PKEY> load_key(const bytes &data)
{
    EVP_PKEY *key = nullptr;
    owned<OSSL_DECODER_CTX> ctx(OSSL_DECODER_CTX_new_for_pkey(&key, nullptr, nullptr, nullptr, 0, nullptr, nullptr),
                                OSSL_DECODER_CTX_free);
    const unsigned char *p = data_of(data);
    size_t left = data.size();
    const bool decoded = ctx && OSSL_DECODER_from_data(ctx.get(), &p, &left) == 1;
    owned<EVP_PKEY> result(key, EVP_PKEY_free);
    check(decoded && result != nullptr, "not a valid key");
    return result;
}

static bytes save_key(EVP_PKEY *key, bool private_key, const char *format = "DER")
{
    owned<OSSL_ENCODER_CTX> ctx(
        OSSL_ENCODER_CTX_new_for_pkey(key, private_key ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, format,
                                      private_key ? "PrivateKeyInfo" : "SubjectPublicKeyInfo", nullptr),
        OSSL_ENCODER_CTX_free);
    unsigned char *data = nullptr;
    size_t length = 0;
    check(ctx && OSSL_ENCODER_to_data(ctx.get(), &data, &length) == 1, "cannot encode key");
    bytes out(data, data + length);
    OPENSSL_clear_free(data, length);
    return out;
}

// Whether the key has a private part: it can be written as PKCS #8.
static bool has_private_key(EVP_PKEY *key)
{
    owned<OSSL_ENCODER_CTX> ctx(OSSL_ENCODER_CTX_new_for_pkey(key, EVP_PKEY_KEYPAIR, "DER", "PrivateKeyInfo", nullptr),
                                OSSL_ENCODER_CTX_free);
    unsigned char *data = nullptr;
    size_t length = 0;
    const bool encoded = ctx && OSSL_ENCODER_CTX_get_num_encoders(ctx.get()) > 0
                         && OSSL_ENCODER_to_data(ctx.get(), &data, &length) == 1;
    OPENSSL_clear_free(data, length);
    ERR_clear_error();
    return encoded;
}

static bytes public_key_of(const bytes &key)
{
    return save_key(load_key(key).get(), false);
}
)cpp",
      R"py(def load_private_key(data):
    if data.startswith(b"-----"):
        return serialization.load_pem_private_key(data, password=None)
    return serialization.load_der_private_key(data, password=None)


def load_public_key(data):
    """Accepts a public key, or a private key whose public half is used."""
    try:
        if data.startswith(b"-----"):
            return serialization.load_pem_public_key(data)
        return serialization.load_der_public_key(data)
    except ValueError:
        return load_private_key(data).public_key()


def pem_to_der(data):
    if data.startswith(b"-----"):
        lines = data.decode().split("\n")
        return base64.b64decode("".join(line for line in lines if line and not line.startswith("-----")))
    return data


def pem_text(der, label):
    body = base64.b64encode(der)
    lines = [body[i:i + 64] for i in range(0, len(body), 64)]
    return b"-----BEGIN " + label + b"-----\n" + b"\n".join(lines) + b"\n-----END " + label + b"-----\n"


def der_items(data):
    """The (tag, content) pairs of DER encoded values one after another."""
    items, i = [], 0
    while i + 2 <= len(data):
        tag, size, i = data[i], data[i + 1], i + 2
        if size & 0x80:
            size, i = int.from_bytes(data[i:i + (size & 0x7F)], "big"), i + (size & 0x7F)
        if i + size > len(data):
            raise ValueError("not DER")
        items.append((tag, data[i:i + size]))
        i += size
    return items


def der_value(tag, content):
    size = len(content)
    if size < 0x80:
        return bytes([tag, size]) + content
    length = size.to_bytes((size.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(length)]) + length + content


def kept_key(data):
    """The items of a PKCS #8 or SubjectPublicKeyInfo key that the package would write in another form than
    OpenSSL: finite-field DH (PKCS #3 or X9.42), EC with explicit curve parameters, ML-KEM and ML-DSA.
    Such keys keep the form they came in. None for other keys and other forms."""
    try:
        items = der_items(der_items(pem_to_der(data))[0][1])
        private = items[0][0] == 0x02
        sec1 = items[0] == (0x02, b"\x01") and items[1][0] == 0x04
        if sec1 and [content[:1] for tag, content in items if tag == 0xA0] == [b"\x30"]:
            algorithm = None
        elif [tag for tag, _ in items][-2:] == ([0x30, 0x04] if private else [0x30, 0x03]):
            algorithm = der_items(items[1 if private else 0][1])
        else:
            return None
    except (IndexError, ValueError):
        return None
    if algorithm is None:
        unsupported("Rewriting a SEC 1 EC key with explicit curve parameters")
    oid, parameters = algorithm[0][1], algorithm[1:]
    ml = oid[:8] in (bytes.fromhex("6086480165030404"), bytes.fromhex("6086480165030403")) and oid[8:] in (
        b"\x01", b"\x02", b"\x03", b"\x11", b"\x12", b"\x13")  # FIPS 203, FIPS 204
    dh = oid in (bytes.fromhex("2a864886f70d010301"), bytes.fromhex("2a8648ce3e0201"))
    explicit = oid == bytes.fromhex("2a8648ce3d0201") and parameters[:1] != [] and parameters[0][0] == 0x30
    if not (ml or dh or explicit):
        return None
    return {"items": items, "private": private, "ml": ml, "dh": dh}


def pkcs8_private_key(data, pem=False):
    """A private key as PKCS #8, as OpenSSL writes it. ML-KEM and ML-DSA keys hold the seed and the
    expanded key, which the package cannot write; OpenSSL adds the expanded key to a seed alone."""
    kept = kept_key(data)
    if kept and kept["private"]:
        der = kept_pkcs8(kept, data)
        return pem_text(der, b"PRIVATE KEY") if pem else der
    key = load_private_key(data)
    encoding = serialization.Encoding.PEM if pem else serialization.Encoding.DER
    return key.private_bytes(encoding, serialization.PrivateFormat.PKCS8, serialization.NoEncryption())


def kept_pkcs8(kept, data):
    return pem_to_der(data)


def spki_public_key(data, pem=False):
    """A public key as SubjectPublicKeyInfo, as OpenSSL writes it: DH keys and EC keys with explicit curve
    parameters keep the algorithm they came with, where the package would name another."""
    kept = kept_key(data)
    if not kept or kept["ml"]:
        encoding = serialization.Encoding.PEM if pem else serialization.Encoding.DER
        return load_public_key(data).public_bytes(encoding, serialization.PublicFormat.SubjectPublicKeyInfo)
    items = kept["items"]
    if not kept["private"]:
        public = items
    elif kept["dh"]:
        y = load_private_key(data).public_key().public_numbers().y
        public = [items[1], (0x03, b"\x00" + der_value(0x02, y.to_bytes(y.bit_length() // 8 + 1, "big")))]
    else:
        # The public point that SEC 1's ECPrivateKey carries in its field [1].
        point = [content for tag, content in der_items(der_items(items[2][1])[0][1]) if tag == 0xA1]
        if not point:
            unsupported("The public key of an EC private key with explicit curve parameters")
        public = [items[1], der_items(point[0])[0]]
    der = der_value(0x30, b"".join(der_value(tag, content) for tag, content in public))
    return pem_text(der, b"PUBLIC KEY") if pem else der


# Keys are passed around as DER bytes.
def private_der(key):
    return key.private_bytes(serialization.Encoding.DER, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())


def public_der(key):
    if hasattr(key, "private_bytes"):
        key = key.public_key()
    return key.public_bytes(serialization.Encoding.DER, serialization.PublicFormat.SubjectPublicKeyInfo)
)py"}},

    {"foreign_keys", {"", R"py(def load_private_key(data):
    refuse_foreign_key(data)
    try:
        if data.startswith(b"-----"):
            return serialization.load_pem_private_key(data, password=None)
        return serialization.load_der_private_key(data, password=None)
    except UnsupportedAlgorithm:
        unsupported("Loading keys of this type")


def load_public_key(data):
    """Accepts a public key, or a private key whose public half is used."""
    refuse_foreign_key(data)
    try:
        if data.startswith(b"-----"):
            return serialization.load_pem_public_key(data)
        return serialization.load_der_public_key(data)
    except ValueError:
        return load_private_key(data).public_key()
    except UnsupportedAlgorithm:
        unsupported("Loading keys of this type")


def refuse_foreign_key(data):
    """Stops at a key the package cannot hold as OpenSSL does, named by the object identifier it holds:
    it lacks some types and would read an RSA-PSS key as a plain RSA key, without its restrictions."""
    names = {"2a811ccf5501822d": "SM2", "608648016503040401": "ML-KEM-512", "2a864886f70d01010a": "RSA-PSS"}
    # 2.16.840.1.101.3.4.3.20 to .31 (FIPS 205)
    for i, variant in enumerate(["SHA2-128s", "SHA2-128f", "SHA2-192s", "SHA2-192f", "SHA2-256s", "SHA2-256f",
                                 "SHAKE-128s", "SHAKE-128f", "SHAKE-192s", "SHAKE-192f", "SHAKE-256s",
                                 "SHAKE-256f"]):
        names["6086480165030403%02x" % (20 + i)] = "SLH-DSA-" + variant
    der = pem_to_der(data)
    for oid, name in names.items():
        if b"\x06" + bytes([len(oid) // 2]) + bytes.fromhex(oid) in der:
            unsupported("Loading %s keys" % name)
)py"}},

    {"ml_seed_keys", {"", R"py(def kept_pkcs8(kept, data):
    """The program's own ML-KEM and ML-DSA keys hold their seed alone and stay so; a key that came so from
    outside OpenSSL would write with the expanded key, which the package cannot compute."""
    if kept["ml"] and der_items(kept["items"][2][1])[0][0] == 0x80:
        unsupported("The expanded private key of a seed-only ML-KEM or ML-DSA key")
    return pem_to_der(data)
)py"}},

    {"ml_keys", {"", R"py(def load_private_key(data):
    """OpenSSL writes ML-KEM and ML-DSA keys with the seed and the expanded key, which the package
    does not read: they are rebuilt from the seed."""
    refuse_foreign_key(data)
    try:
        if data.startswith(b"-----"):
            return serialization.load_pem_private_key(data, password=None)
        return serialization.load_der_private_key(data, password=None)
    except ValueError:
        key = seed_key(data)
        if key is None:
            raise
        return key
    except UnsupportedAlgorithm:
        unsupported("Loading keys of this type")


def seed_key(data):
    """An ML-KEM or ML-DSA private key rebuilt from the seed of its PKCS #8 form; None for others."""
    prefix = bytes.fromhex("60864801650304")  # 2.16.840.1.101.3.4
    classes = {b"\x04\x01": (mlkem, "MLKEM512PrivateKey", "ML-KEM-512"),
               b"\x04\x02": (mlkem, "MLKEM768PrivateKey", "ML-KEM-768"),
               b"\x04\x03": (mlkem, "MLKEM1024PrivateKey", "ML-KEM-1024"),
               b"\x03\x11": (mldsa, "MLDSA44PrivateKey", "ML-DSA-44"),
               b"\x03\x12": (mldsa, "MLDSA65PrivateKey", "ML-DSA-65"),
               b"\x03\x13": (mldsa, "MLDSA87PrivateKey", "ML-DSA-87")}
    try:
        fields = der_items(der_items(pem_to_der(data))[0][1])
        oid = der_items(fields[1][1])[0][1]
        choice = der_items(fields[2][1])[0]
        both = der_items(choice[1]) if choice[0] == 0x30 else []
    except (IndexError, ValueError):
        return None
    if oid[:7] != prefix or oid[7:] not in classes:
        return None
    module, name, label = classes[oid[7:]]
    if choice[0] == 0x04:
        unsupported("Loading %s private keys without their seed" % label)
    kind = getattr(module, name, None)  # not every parameter set in every version
    return kind.from_seed_bytes(both[0][1]) if kind and len(both) == 2 else None
)py"}},

    {"keygen",
     {R"cpp(// A key pair as the Key Pair elements give it: PKCS #8 DER and SubjectPublicKeyInfo DER.
struct KeyPair
{
    bytes private_key;
    bytes public_key;
};

static KeyPair generate_key(const char *type, const Params &params = Params())
{
    owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr), EVP_PKEY_CTX_free);
    check(ctx && EVP_PKEY_keygen_init(ctx.get()) == 1, "keygen init");
    check(EVP_PKEY_CTX_set_params(ctx.get(), params.get()), "keygen parameters");
    EVP_PKEY *generated = nullptr;
    const int made = EVP_PKEY_generate(ctx.get(), &generated);
    owned<EVP_PKEY> key(generated, EVP_PKEY_free);
    check(made, "keygen");
    return {save_key(key.get(), true), save_key(key.get(), false)};
}
)cpp",
      ""}},

    {"sign",
     {R"cpp(// A null digest lets the algorithm decide, which EdDSA, ML-DSA and SLH-DSA require.
// SM2 uses its standard identifier "1234567812345678", as the elements do.
static owned<EVP_MD_CTX> signature_context(EVP_PKEY *key, const char *digest_name, bool rsa_pss,
                                                            bool signing)
{
    // OpenSSL would make or check a PSS signature whatever the padding asked for.
    check(rsa_pss || !EVP_PKEY_is_a(key, "RSA-PSS"), "RSA-PSS keys sign with PSS padding only; choose PSS");
    owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    const char *init = signing ? "sign init" : "verify init";
    check(ctx != nullptr, init);
    char sm2_id[] = "1234567812345678";
    const OSSL_PARAM sm2[] = {OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_DIST_ID, sm2_id, sizeof sm2_id - 1),
                              OSSL_PARAM_construct_end()};
    EVP_PKEY_CTX *pctx = nullptr;
    check(signing ? EVP_DigestSignInit_ex(ctx.get(), &pctx, digest_name, nullptr, nullptr, key, nullptr)
                  : EVP_DigestVerifyInit_ex(ctx.get(), &pctx, digest_name, nullptr, nullptr, key, nullptr),
          init);
    // Set after the init: OpenSSL 3.0 refuses the SM2 ID among the init's parameters.
    if (EVP_PKEY_is_a(key, "SM2"))
        check(EVP_PKEY_CTX_set_params(pctx, sm2), init);
    if (rsa_pss)
        check(EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING), "PSS padding");
    if (rsa_pss && signing && EVP_PKEY_is_a(key, "RSA")) {
        // A salt as long as the digest where the key has room, as OpenSSL 3.1 and newer choose by
        // default; 3.0 would take the longest salt.
#ifdef RSA_PSS_SALTLEN_AUTO_DIGEST_MAX
        check(EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_AUTO_DIGEST_MAX), "PSS salt length");
#else
        check(EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_DIGEST), "PSS salt length");
#endif
    }
    return ctx;
}

static bytes sign(const bytes &private_key, const bytes &message, const char *digest_name,
                                   bool rsa_pss = false)
{
    owned<EVP_PKEY> key = load_key(private_key);
    owned<EVP_MD_CTX> ctx = signature_context(key.get(), digest_name, rsa_pss, true);
    size_t length = 0;
    check(EVP_DigestSign(ctx.get(), nullptr, &length, data_of(message), message.size()), "sign");
    bytes out(length);
    check(EVP_DigestSign(ctx.get(), out.data(), &length, data_of(message), message.size()), "sign");
    out.resize(length);
    return out;
}

// Only 1 is a valid signature; the queue is emptied, so a bad signature is false, not an error.
static bool verify(const bytes &public_key, const bytes &message, const bytes &signature,
                                    const char *digest_name, bool rsa_pss = false)
{
    owned<EVP_PKEY> key = load_key(public_key);
    owned<EVP_MD_CTX> ctx = signature_context(key.get(), digest_name, rsa_pss, false);
    const bool valid = EVP_DigestVerify(ctx.get(), data_of(signature), signature.size(), data_of(message),
                                        message.size())
                       == 1;
    ERR_clear_error();
    return valid;
}
)cpp",
      ""}},

    {"derive",
     {R"cpp(// ECDH, X25519/X448 and finite-field DH, whose secrets keep the prime's length.
static bytes derive(const bytes &private_key, const bytes &peer_public_key)
{
    owned<EVP_PKEY> mine = load_key(private_key);
    owned<EVP_PKEY> peer = load_key(peer_public_key);
    owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, mine.get(), nullptr), EVP_PKEY_CTX_free);
    check(ctx && EVP_PKEY_derive_init(ctx.get()) == 1, "derive init");
    if (EVP_PKEY_is_a(mine.get(), "DH"))
        check(EVP_PKEY_CTX_set_dh_pad(ctx.get(), 1), "derive init");
    check(EVP_PKEY_derive_set_peer(ctx.get(), peer.get()), "derive init");
    size_t length = 0;
    check(EVP_PKEY_derive(ctx.get(), nullptr, &length), "derive");
    bytes out(length);
    check(EVP_PKEY_derive(ctx.get(), out.data(), &length), "derive");
    out.resize(length);
    return out;
}
)cpp",
      ""}},

    {"kem",
     {R"cpp(// The operation is "RSASVE" for RSA, "DHKEM" for EC, X25519 and X448, none for ML-KEM.
static bytes encapsulate(const bytes &public_key, const char *operation, bytes &secret)
{
    owned<EVP_PKEY> key = load_key(public_key);
    owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr), EVP_PKEY_CTX_free);
    check(ctx && EVP_PKEY_encapsulate_init(ctx.get(), nullptr) == 1, "encapsulate init");
    if (operation)
        check(EVP_PKEY_CTX_set_kem_op(ctx.get(), operation), "KEM operation");
    size_t length = 0, secret_length = 0;
    check(EVP_PKEY_encapsulate(ctx.get(), nullptr, &length, nullptr, &secret_length), "encapsulate");
    bytes out(length);
    secret.assign(secret_length, 0);
    check(EVP_PKEY_encapsulate(ctx.get(), out.data(), &length, secret.data(), &secret_length), "encapsulate");
    out.resize(length);
    secret.resize(secret_length);
    return out;
}

static bytes decapsulate(const bytes &private_key, const bytes &encapsulated, const char *operation)
{
    owned<EVP_PKEY> key = load_key(private_key);
    owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr), EVP_PKEY_CTX_free);
    check(ctx && EVP_PKEY_decapsulate_init(ctx.get(), nullptr) == 1, "decapsulate init");
    if (operation)
        check(EVP_PKEY_CTX_set_kem_op(ctx.get(), operation), "KEM operation");
    size_t length = 0;
    check(EVP_PKEY_decapsulate(ctx.get(), nullptr, &length, data_of(encapsulated), encapsulated.size()),
          "decapsulate");
    bytes out(length);
    check(EVP_PKEY_decapsulate(ctx.get(), out.data(), &length, data_of(encapsulated), encapsulated.size()),
          "decapsulate");
    out.resize(length);
    return out;
}
)cpp",
      ""}},

    {"pkey_crypt",
     {R"cpp(// padding: RSA_PKCS1_OAEP_PADDING, RSA_PKCS1_PADDING, RSA_NO_PADDING, or 0 for keys that are not RSA (SM2).
static void set_rsa_padding(EVP_PKEY_CTX *ctx, int padding, const char *oaep_digest)
{
    if (padding == 0)
        return;
    check(EVP_PKEY_CTX_set_rsa_padding(ctx, padding), "RSA padding");
    if (padding == RSA_PKCS1_OAEP_PADDING) {
        check(EVP_PKEY_CTX_set_rsa_oaep_md_name(ctx, oaep_digest, nullptr), "OAEP digest");
        check(EVP_PKEY_CTX_set_rsa_mgf1_md_name(ctx, oaep_digest, nullptr), "OAEP digest");
    }
}

static bytes pkey_encrypt(const bytes &public_key, const bytes &data, int padding = 0,
                                           const char *oaep_digest = nullptr)
{
    owned<EVP_PKEY> key = load_key(public_key);
    owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr), EVP_PKEY_CTX_free);
    check(ctx && EVP_PKEY_encrypt_init(ctx.get()) == 1, "encrypt init");
    set_rsa_padding(ctx.get(), padding, oaep_digest);
    size_t length = 0;
    check(EVP_PKEY_encrypt(ctx.get(), nullptr, &length, data_of(data), data.size()), "encrypt");
    bytes out(length);
    check(EVP_PKEY_encrypt(ctx.get(), out.data(), &length, data_of(data), data.size()), "encrypt");
    out.resize(length);
    return out;
}

static bytes pkey_decrypt(const bytes &private_key, const bytes &data, int padding = 0,
                                           const char *oaep_digest = nullptr)
{
    owned<EVP_PKEY> key = load_key(private_key);
    owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr), EVP_PKEY_CTX_free);
    check(ctx && EVP_PKEY_decrypt_init(ctx.get()) == 1, "decrypt init");
    set_rsa_padding(ctx.get(), padding, oaep_digest);
    size_t length = 0;
    check(EVP_PKEY_decrypt(ctx.get(), nullptr, &length, data_of(data), data.size()), "decrypt");
    bytes out(length);
    check(EVP_PKEY_decrypt(ctx.get(), out.data(), &length, data_of(data), data.size()), "decrypt");
    out.resize(length);
    return out;
}
)cpp",
      ""}},

    {"verified", {"", R"py(def verified(check):
    """Runs a verify call of the package: 01 when the signature is valid, 00 otherwise."""
    try:
        check()
    except InvalidSignature:
        return b"\x00"
    return b"\x01"
)py"}},

    {"rsasve",
     {"", R"py(# RSASVE (NIST SP 800-56B) as OpenSSL's RSA KEM does it: secret z, ciphertext z^e mod n.
def rsasve_encapsulate(public_key):
    numbers = public_key.public_numbers()
    size = (numbers.n.bit_length() + 7) // 8
    while True:
        z = int.from_bytes(os.urandom(size), "big") % numbers.n
        if 1 < z < numbers.n - 1:
            break
    return z.to_bytes(size, "big"), pow(z, numbers.e, numbers.n).to_bytes(size, "big")


def rsasve_decapsulate(private_key, ciphertext):
    numbers = private_key.private_numbers()
    n = numbers.public_numbers.n
    size = (n.bit_length() + 7) // 8
    return pow(int.from_bytes(ciphertext, "big"), numbers.d, n).to_bytes(size, "big")
)py"}},
};

} // namespace

HelperText keyHelperText(QStringView key)
{
    return findHelperText(keyEntries, key);
}
