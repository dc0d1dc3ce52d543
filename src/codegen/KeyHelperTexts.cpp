/*
 * Supplies the source text, in C++ and Python, that generated programs use for key generation,
 * signatures, key agreement, KEMs and public-key encryption. The OpenSSL calls here sit inside
 * string literals, so they run in the emitted program and a mistake in them shows up only when
 * that program is built or run. The C++ texts lean on load_key and save_key from the "keys" text
 * of the key reading table, and on check, owned and data_of, so those definitions must come before
 * them in the output. keyHelperText is the way in: it takes a row's name and hands back what the
 * lookup finds.
 */
#include "HelperTexts.h"

namespace {

// Each row holds a name, then the C++ text, then the Python one; swapping the two would put one
// language's code in the other's program. The C++ texts ask OpenSSL for a length with a null
// output, allocate, call again and then shrink, because the first answer may be only an upper
// bound: decrypting a 5-byte PKCS #1 v1.5 message under a 2048-bit RSA key can reserve 256 bytes
// but must return 5. In pkcs1_decrypt that same block has its zero separator at index 250, so the
// message starts at 251; a separator before index 10 means fewer than eight padding bytes and is
// refused.
const HelperEntry keyEntries[] = {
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
    check(ctx && EVP_PKEY_keygen_init(ctx.get()) == 1, "Cannot generate keys of this type");
    check(EVP_PKEY_CTX_set_params(ctx.get(), params.get()), "Invalid parameters for this key type");
    EVP_PKEY *generated = nullptr;
    const int made = EVP_PKEY_generate(ctx.get(), &generated);
    owned<EVP_PKEY> key(generated, EVP_PKEY_free);
    check(made, "Key generation failed");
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
    const char *init = "Cannot initialise signature with this key and digest";
    check(ctx != nullptr, init);
    if (digest_name) {
        // OpenSSL 3.0 signs with an extendable-output digest, which later releases refuse, as the
        // element does.
        owned<EVP_MD> md(EVP_MD_fetch(nullptr, digest_name, nullptr), EVP_MD_free);
        ERR_clear_error();
        check(!md || (EVP_MD_get_flags(md.get()) & EVP_MD_FLAG_XOF) == 0, init);
    }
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
        check(EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING), "Cannot select PSS padding");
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
    const char *failed = "Signing failed (is this a private key?)";
    check(EVP_DigestSign(ctx.get(), nullptr, &length, data_of(message), message.size()), failed);
    bytes out(length);
    check(EVP_DigestSign(ctx.get(), out.data(), &length, data_of(message), message.size()), failed);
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
    check(ctx != nullptr, "Cannot use this key");
    check(EVP_PKEY_derive_init(ctx.get()), "Key agreement not supported");
    if (EVP_PKEY_is_a(mine.get(), "DH"))
        check(EVP_PKEY_CTX_set_dh_pad(ctx.get(), 1), "Key agreement not supported");
    check(EVP_PKEY_derive_set_peer(ctx.get(), peer.get()), "Peer key does not match (same curve / group?)");
    size_t length = 0;
    check(EVP_PKEY_derive(ctx.get(), nullptr, &length), "Key agreement failed (is the first key private?)");
    bytes out(length);
    check(EVP_PKEY_derive(ctx.get(), out.data(), &length), "Key agreement failed");
    out.resize(length);
    return out;
}
)cpp",
      R"py(def key_exchange(private_key, peer, *algorithm):
    """The shared secret, in the element's words where the peer's key is of another curve or group."""
    mine = private_key.public_key()
    same = type(mine) is type(peer)
    if same and hasattr(mine, "curve"):
        same = mine.curve.name == peer.curve.name
    if same and hasattr(mine, "parameters"):
        same = mine.parameters().parameter_numbers() == peer.parameters().parameter_numbers()
    if not same:
        raise ValueError("Peer key does not match (same curve / group?)")
    try:
        return private_key.exchange(*algorithm, peer)
    except ValueError:
        raise ValueError("Key agreement failed") from None
)py"}},

    {"kem",
     {R"cpp(// The operation is "RSASVE" for RSA, "DHKEM" for EC, X25519 and X448, none for ML-KEM.
static bytes encapsulate(const bytes &public_key, const char *operation, bytes &secret)
{
    owned<EVP_PKEY> key = load_key(public_key);
    owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr), EVP_PKEY_CTX_free);
    check(ctx != nullptr, "Cannot use this key");
    check(EVP_PKEY_encapsulate_init(ctx.get(), nullptr), "KEM not supported for this key");
    if (operation)
        check(EVP_PKEY_CTX_set_kem_op(ctx.get(), operation), "Cannot select KEM operation");
    size_t length = 0, secret_length = 0;
    check(EVP_PKEY_encapsulate(ctx.get(), nullptr, &length, nullptr, &secret_length), "Encapsulation failed");
    bytes out(length);
    secret.assign(secret_length, 0);
    check(EVP_PKEY_encapsulate(ctx.get(), out.data(), &length, secret.data(), &secret_length),
          "Encapsulation failed (curve not supported by DHKEM?)");
    out.resize(length);
    secret.resize(secret_length);
    return out;
}

static bytes decapsulate(const bytes &private_key, const bytes &encapsulated, const char *operation)
{
    owned<EVP_PKEY> key = load_key(private_key);
    owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr), EVP_PKEY_CTX_free);
    check(ctx != nullptr, "Cannot use this key");
    check(EVP_PKEY_decapsulate_init(ctx.get(), nullptr), "KEM not supported for this key");
    if (operation)
        check(EVP_PKEY_CTX_set_kem_op(ctx.get(), operation), "Cannot select KEM operation");
    size_t length = 0;
    check(EVP_PKEY_decapsulate(ctx.get(), nullptr, &length, data_of(encapsulated), encapsulated.size()),
          "Decapsulation failed");
    bytes out(length);
    check(EVP_PKEY_decapsulate(ctx.get(), out.data(), &length, data_of(encapsulated), encapsulated.size()),
          "Decapsulation failed (wrong key or ciphertext?)");
    out.resize(length);
    return out;
}
)cpp",
      R"py(def decapsulate(private_key, ciphertext):
    """The shared secret, in the element's words where the ciphertext does not fit the key."""
    try:
        return private_key.decapsulate(ciphertext)
    except ValueError:  # OpenSSL refuses a ciphertext of the wrong length before it decapsulates
        raise ValueError("Decapsulation failed") from None
)py"}},

    {"pkey_crypt",
     {R"cpp(// padding: RSA_PKCS1_OAEP_PADDING, RSA_PKCS1_PADDING, RSA_NO_PADDING, or 0 for keys that are not RSA (SM2).
static void set_rsa_padding(EVP_PKEY_CTX *ctx, int padding, const char *oaep_digest, bool decrypting)
{
    if (padding == 0)
        return;
    if (padding == RSA_PKCS1_OAEP_PADDING) {
        check(EVP_PKEY_CTX_set_rsa_padding(ctx, padding) == 1
                  && EVP_PKEY_CTX_set_rsa_oaep_md_name(ctx, oaep_digest, nullptr) == 1
                  && EVP_PKEY_CTX_set_rsa_mgf1_md_name(ctx, oaep_digest, nullptr) == 1,
              "Cannot select OAEP padding");
        return;
    }
    check(EVP_PKEY_CTX_set_rsa_padding(ctx, padding), "Cannot select padding");
    if (padding == RSA_PKCS1_PADDING && decrypting) {
        // OpenSSL 3.2 and newer answer a PKCS #1 v1.5 ciphertext that does not decrypt with made-up
        // plaintext (implicit rejection), because a server that tells this failure apart lets an
        // attacker decrypt by asking (Bleichenbacher). Here the failure shows, as it must never show
        // to a server's clients. Older releases ignore the parameter ("implicit-rejection").
        unsigned int implicit_rejection = 0;
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_uint("implicit-rejection", &implicit_rejection),
                                     OSSL_PARAM_construct_end()};
        check(EVP_PKEY_CTX_set_params(ctx, params), "Cannot select padding");
    }
}

static bytes pkey_encrypt(const bytes &public_key, const bytes &data, int padding = 0,
                                           const char *oaep_digest = nullptr)
{
    owned<EVP_PKEY> key = load_key(public_key);
    owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr), EVP_PKEY_CTX_free);
    check(ctx != nullptr, "Cannot use this key");
    check(EVP_PKEY_encrypt_init(ctx.get()), "Encryption not supported");
    set_rsa_padding(ctx.get(), padding, oaep_digest, false);
    size_t length = 0;
    check(EVP_PKEY_encrypt(ctx.get(), nullptr, &length, data_of(data), data.size()), "Encryption failed");
    bytes out(length);
    check(EVP_PKEY_encrypt(ctx.get(), out.data(), &length, data_of(data), data.size()),
          "Encryption failed (plaintext too long for this key and padding?)");
    out.resize(length);
    return out;
}

static bytes pkey_decrypt(const bytes &private_key, const bytes &data, int padding = 0,
                                           const char *oaep_digest = nullptr)
{
    owned<EVP_PKEY> key = load_key(private_key);
    owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr), EVP_PKEY_CTX_free);
    check(ctx != nullptr, "Cannot use this key");
    check(EVP_PKEY_decrypt_init(ctx.get()), "Decryption not supported");
    set_rsa_padding(ctx.get(), padding, oaep_digest, true);
    size_t length = 0;
    check(EVP_PKEY_decrypt(ctx.get(), nullptr, &length, data_of(data), data.size()), "Decryption failed");
    bytes out(length);
    check(EVP_PKEY_decrypt(ctx.get(), out.data(), &length, data_of(data), data.size()),
          "Decryption failed (wrong key or padding)");
    out.resize(length);
    return out;
}
)cpp",
      R"py(# In the element's words, where the package's differ between its releases.
def pkey_encrypt(public_key, data, scheme):
    try:
        return public_key.encrypt(data, scheme)
    except ValueError:
        raise ValueError("Encryption failed (plaintext too long for this key and padding?)") from None


def pkey_decrypt(private_key, data, scheme):
    if isinstance(scheme, padding.PKCS1v15):
        return pkcs1_decrypt(private_key, data)
    try:
        return private_key.decrypt(data, scheme)
    except ValueError:
        raise ValueError("Decryption failed (wrong key or padding)") from None


# The package's OpenSSL (3.2 and newer) answers a PKCS #1 v1.5 ciphertext that does not decrypt
# with made-up plaintext (implicit rejection), because a server that tells this failure apart lets
# an attacker decrypt by asking (Bleichenbacher). The package cannot turn that off, so the padding
# is undone here, in plain (not constant-time) arithmetic, and the failure shows as in the app.
# Never tell a server's clients that, or when, a decryption failed.
def pkcs1_decrypt(private_key, data):
    numbers = private_key.private_numbers()
    n = numbers.public_numbers.n
    size = (n.bit_length() + 7) // 8
    c = int.from_bytes(data, "big")
    if len(data) > size or c >= n:
        raise ValueError("Decryption failed (wrong key or padding)")
    block = pow(c, numbers.d, n).to_bytes(size, "big")
    end = block.find(b"\x00", 2)
    # 00 02, at least eight nonzero padding bytes, 00, the message.
    if block[:2] != b"\x00\x02" or end < 10:
        raise ValueError("Decryption failed (wrong key or padding)")
    return block[end + 1 :]
)py"}},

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
    if not ciphertext:
        raise ValueError("Decapsulation failed")
    # OpenSSL takes a ciphertext as long as the modulus and, read as a number, below it.
    c = int.from_bytes(ciphertext, "big")
    if len(ciphertext) != size or c >= n:
        raise ValueError("Decapsulation failed (wrong key or ciphertext?)")
    return pow(c, numbers.d, n).to_bytes(size, "big")
)py"}},
};

} // namespace

// Gets its result by matching the key against the row names in keyEntries, so those names are a
// contract with the callers: renaming "pkey_crypt" in the table alone would leave a request for it
// unmatched here. Only this table is searched; a request for "keys", which the C++ signing,
// derivation and KEM texts need for load_key, has to go through keyReadingHelperText. The view is
// just passed on, so its characters need to stay alive for the length of this call.
HelperText keyHelperText(QStringView key)
{
    // No count goes along and the table has no closing row, so keyEntries has to be passed as the
    // array itself; reduced to a pointer, it would lose its length. A row added to the table
    // therefore needs no change here.
    return findHelperText(keyEntries, key);
}
