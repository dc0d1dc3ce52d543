#include "HelperTexts.h"

namespace {

// The generated functions mirror the elements they stand for: the same bytes, and the
// same checks with the same messages where the element makes its own.
const HelperEntry dataEntries[] = {
    {"preamble",
     {R"cpp(using bytes = std::vector<unsigned char>;

// Owns an OpenSSL object and frees it with its own function, on every path.
template <class T>
using owned = std::unique_ptr<T, void (*)(T *)>;

// OpenSSL reports success as 1; 0 and the negative codes of unsupported operations fail.
static void check(int result, const char *what)
{
    if (result != 1) {
        ERR_print_errors_fp(stderr);
        throw std::runtime_error(what);
    }
}

// A pointer OpenSSL may read even for no bytes: an empty value is a value.
static const unsigned char *data_of(const bytes &value)
{
    static const unsigned char none = 0;
    return value.empty() ? &none : value.data();
}

// Text as bytes. A literal counts up to its end, NUL bytes included; a program that only
// converts literals leaves the first form unused.
[[maybe_unused]] static bytes str(const std::string &s) { return bytes(s.begin(), s.end()); }
template <size_t N>
static bytes str(const char (&s)[N]) { return bytes(s, s + N - 1); }

static std::string text(const bytes &b) { return std::string(b.begin(), b.end()); }

// Hex digits as Hex Decode reads them: ASCII white space is ignored, anything else that is
// not a digit fails, and so does an odd number of digits.
static bytes from_hex(const std::string &digits)
{
    bytes out;
    int high = -1;
    size_t count = 0;
    for (size_t i = 0; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c == ' ' || (c >= '\t' && c <= '\r'))
            continue;
        const int value = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (value < 0)
            throw std::runtime_error("Not a hex digit at position " + std::to_string(i + 1));
        ++count;
        if (high < 0) {
            high = value;
        } else {
            out.push_back(static_cast<unsigned char>(high * 16 + value));
            high = -1;
        }
    }
    if (count % 2 != 0)
        throw std::runtime_error("Odd number of hex digits (" + std::to_string(count) + ")");
    return out;
}
template <size_t N>
static bytes from_hex(const char (&digits)[N]) { return from_hex(std::string(digits, N - 1)); }

static std::string to_hex(const bytes &b, bool upper = true)
{
    const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    for (unsigned char c : b) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}
)cpp",
      ""}},

    {"legacy",
     {R"cpp(// MD4, Blowfish, CAST5, IDEA, SEED, RC2, RC4, single DES and more live in OpenSSL's legacy provider.
static void load_legacy_provider()
{
    static OSSL_PROVIDER *legacy = nullptr;
    static OSSL_PROVIDER *fallback = nullptr;
    if (legacy)
        return;
    legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    check(legacy != nullptr, "cannot load the legacy provider");
    // Loading any provider explicitly switches off the implicitly loaded default one.
    fallback = OSSL_PROVIDER_load(nullptr, "default");
    // Both are unloaded at exit, before OpenSSL's own clean-up, which registered itself earlier.
    std::atexit([] {
        if (fallback)
            OSSL_PROVIDER_unload(fallback);
        OSSL_PROVIDER_unload(legacy);
    });
    check(fallback != nullptr, "cannot load the default provider");
}
)cpp",
      ""}},

    {"params",
     {R"cpp(// Builds an OSSL_PARAM array: Params().utf8("digest", "SHA2-256").u64("iter", 1000)
// The values must outlive the call that uses the array, as they do within one statement.
struct Params
{
    OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
    mutable OSSL_PARAM *built = nullptr;

    Params() = default;
    Params(const Params &) = delete;
    Params &operator=(const Params &) = delete;
    ~Params()
    {
        OSSL_PARAM_free(built);
        OSSL_PARAM_BLD_free(bld);
    }
    Params &octets(const char *name, const bytes &value)
    {
        OSSL_PARAM_BLD_push_octet_string(bld, name, data_of(value), value.size());
        return *this;
    }
    Params &utf8(const char *name, const char *value)
    {
        OSSL_PARAM_BLD_push_utf8_string(bld, name, value, 0);
        return *this;
    }
    Params &u64(const char *name, uint64_t value)
    {
        OSSL_PARAM_BLD_push_uint64(bld, name, value);
        return *this;
    }
    Params &u32(const char *name, uint32_t value)
    {
        OSSL_PARAM_BLD_push_uint32(bld, name, value);
        return *this;
    }
    Params &i32(const char *name, int value)
    {
        OSSL_PARAM_BLD_push_int(bld, name, value);
        return *this;
    }
    Params &size(const char *name, size_t value)
    {
        OSSL_PARAM_BLD_push_size_t(bld, name, value);
        return *this;
    }
    OSSL_PARAM *get() const
    {
        if (!built)
            built = OSSL_PARAM_BLD_to_param(bld);
        return built;
    }
};
)cpp",
      ""}},

    {"random",
     {R"cpp(static bytes random_bytes(int n)
{
    bytes out(static_cast<size_t>(n));
    check(RAND_bytes(out.data(), n), "RAND_bytes");
    return out;
}
)cpp",
      ""}},

    {"base64",
     {R"cpp(static bytes base64_encode(const bytes &data)
{
    bytes out(4 * ((data.size() + 2) / 3) + 1);
    const int length = EVP_EncodeBlock(out.data(), data.data(), static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(length));
    return out;
}

// As Base64 Decode reads it: blanks, tabs and line breaks anywhere are ignored, at most two
// "=" end the text, and they may be left out.
static bytes base64_decode(const bytes &input)
{
    std::string compact;
    for (unsigned char c : input) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            compact += static_cast<char>(c);
    }
    const auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    };
    size_t letters = 0;
    while (letters < compact.size() && letter(compact[letters]))
        ++letters;
    const size_t padding = compact.size() - letters;
    const bool shaped = compact.find_first_not_of('=', letters) == std::string::npos && letters % 4 != 1
                        && padding <= 2 && (padding == 0 || compact.size() % 4 == 0);
    if (!shaped)
        throw std::runtime_error("Input is not valid Base64");
    compact.append((4 - compact.size() % 4) % 4, '=');
    bytes out(compact.size() / 4 * 3);
    // EVP_DecodeBlock counts the "=" padding as zero bytes.
    const int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(compact.data()),
                                       static_cast<int>(compact.size()));
    check(length >= 0, "Input is not valid Base64");
    out.resize(static_cast<size_t>(length) - (compact.size() - letters));
    return out;
}
)cpp",
      R"py(def base64_decode(data):
    """As Base64 Decode reads it: blanks, tabs and line breaks anywhere are ignored, at most
    two "=" end the text, and they may be left out."""
    text = bytes(c for c in data if c not in b" \t\n\r")
    body = text.rstrip(b"=")
    padding = len(text) - len(body)
    alphabet = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    if (padding > 2 or len(body) % 4 == 1 or (padding and len(text) % 4)
            or any(c not in alphabet for c in body)):
        raise ValueError("Input is not valid Base64")
    return base64.b64decode(body + b"=" * (-len(body) % 4), validate=True)
)py"}},

    {"hex", {"", R"py(def from_hex(text):
    """The bytes of hex digits, as Hex Decode reads them: ASCII white space is ignored,
    anything else that is not a digit fails, and so does an odd number of digits."""
    digits = bytearray()
    for position, c in enumerate(text, 1):
        if c in b" \t\n\r\f\v":
            continue
        if c not in b"0123456789abcdefABCDEF":
            raise ValueError("Not a hex digit at position %d" % position)
        digits.append(c)
    if len(digits) % 2:
        raise ValueError("Odd number of hex digits (%d)" % len(digits))
    return bytes.fromhex(digits.decode())
)py"}},

    {"concat",
     {R"cpp(static bytes concat(const bytes &a, const bytes &b)
{
    bytes out(a);
    out.insert(out.end(), b.begin(), b.end());
    return out;
}
)cpp",
      ""}},

    {"logic",
     {R"cpp(// true -> 01, false -> 00
static bytes boolean(bool value)
{
    return bytes{static_cast<unsigned char>(value ? 1 : 0)};
}

// A condition holds when any byte is non-zero.
static bool truthy(const bytes &value)
{
    return std::any_of(value.begin(), value.end(), [](unsigned char b) { return b != 0; });
}

// Constant time, so it is safe for MACs and tags.
static bool equal(const bytes &a, const bytes &b)
{
    return a.size() == b.size() && CRYPTO_memcmp(data_of(a), data_of(b), a.size()) == 0;
}

// Both as unsigned big-endian numbers: -1, 0 or 1.
static int compare_numbers(const bytes &a, const bytes &b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && a[i] == 0)
        ++i;
    while (j < b.size() && b[j] == 0)
        ++j;
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j ? -1 : 1;
    for (; i < a.size(); ++i, ++j) {
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
    }
    return 0;
}
)cpp",
      R"py(def boolean(value):
    """True -> 01, false -> 00."""
    return b"\x01" if value else b"\x00"
)py"}},

    {"xor",
     {R"cpp(static bytes xor_bytes(bytes a, bytes b, bool repeat = false)
{
    if (a.size() < b.size())
        std::swap(a, b);
    if (a.size() != b.size() && !repeat)
        throw std::runtime_error("Inputs have different lengths (" + std::to_string(a.size()) + " and "
                                 + std::to_string(b.size()) + " bytes)");
    for (size_t i = 0; !b.empty() && i < a.size(); ++i)
        a[i] ^= b[i % b.size()];
    return a;
}
)cpp",
      R"py(def xor_bytes(a, b, repeat=False):
    if len(a) < len(b):
        a, b = b, a
    if len(a) != len(b) and not repeat:
        raise ValueError("Inputs have different lengths (%d and %d bytes)" % (len(a), len(b)))
    if not b:
        return a
    return bytes(x ^ b[i % len(b)] for i, x in enumerate(a))
)py"}},

    {"slice",
     {R"cpp(static bytes slice(const bytes &data, size_t offset, long length = -1)
{
    if (offset > data.size())
        throw std::runtime_error("Offset is past the end of the data (" + std::to_string(data.size()) + " bytes)");
    size_t end = data.size();
    if (length >= 0)
        end = std::min(end, offset + static_cast<size_t>(length));
    return bytes(data.begin() + static_cast<long>(offset), data.begin() + static_cast<long>(end));
}
)cpp",
      R"py(def slice(data, offset, length=-1):
    if offset > len(data):
        raise ValueError("Offset is past the end of the data (%d bytes)" % len(data))
    return data[offset:] if length < 0 else data[offset:offset + length]
)py"}},

    {"digest",
     {R"cpp(// xof_length > 0 is for extendable-output functions (SHAKE).
static bytes digest(const char *name, const bytes &data, size_t xof_length = 0)
{
    owned<EVP_MD> md(EVP_MD_fetch(nullptr, name, nullptr), EVP_MD_free);
    check(md != nullptr, ("Digest " + std::string(name) + " is not available").c_str());
    owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    check(ctx != nullptr, "Hashing failed");
    check(EVP_DigestInit_ex2(ctx.get(), md.get(), nullptr), "Hashing failed");
    check(EVP_DigestUpdate(ctx.get(), data_of(data), data.size()), "Hashing failed");
    if (xof_length > 0) {
        bytes out(xof_length);
        check(EVP_DigestFinalXOF(ctx.get(), out.data(), out.size()), "Hashing failed");
        return out;
    }
    bytes out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    check(EVP_DigestFinal_ex(ctx.get(), out.data(), &length), "Hashing failed");
    out.resize(length);
    return out;
}
)cpp",
      ""}},

    {"sha256_192", {"", R"py(class sha256_192:
    """SHA-256 cut to 24 bytes (NIST SP 800-208) for hmac, whose hashlib has it only on OpenSSL 3.4 and newer."""
    digest_size = 24
    block_size = 64

    def __init__(self, data=b""):
        self._hash = hashlib.sha256(data)

    def update(self, data):
        self._hash.update(data)

    def copy(self):
        other = sha256_192()
        other._hash = self._hash.copy()
        return other

    def digest(self):
        return self._hash.digest()[:24]
)py"}},

    {"hmac_kdf", {"", R"py(def hmac_pbkdf2(digest, password, salt, iterations, length):
    """PBKDF2 (RFC 8018) with the HMAC of a hash that the package's PBKDF2 does not take."""
    prf = hmac.new(password, None, digest)
    out, block = b"", 1
    while len(out) < length:
        mac = prf.copy()
        mac.update(salt + block.to_bytes(4, "big"))
        u = mac.digest()
        t = int.from_bytes(u, "big")
        for _ in range(iterations - 1):
            mac = prf.copy()
            mac.update(u)
            u = mac.digest()
            t ^= int.from_bytes(u, "big")
        out += t.to_bytes(len(u), "big")
        block += 1
    return out[:length]


def hmac_hkdf(digest, key, salt, info, length, extract=True):
    """HKDF (RFC 5869) with the HMAC of a hash that the package's HKDF does not take; a missing salt is
    all zeros."""
    size = digest().digest_size
    if extract:
        key = hmac.new(salt or bytes(size), key, digest).digest()
    out, block, counter = b"", b"", 1
    while len(out) < length:
        block = hmac.new(key, block + (info or b"") + bytes([counter]), digest).digest()
        out += block
        counter += 1
    return out[:length]
)py"}},

    {"cipher",
     {R"cpp(// Encrypts or decrypts with any EVP cipher, checking key, IV, AAD and tag as the elements do.
// For AEAD ciphers the tag is filled when encrypting (the caller sizes it) and checked when decrypting,
// where only a tag of the expected length is taken: a cut tag would make a forgery easy.
static bytes cipher(const char *name, bool encrypt, const bytes &data, const bytes &key,
                                     const bytes &iv, const bytes &aad, bytes &tag, bool padding = true,
                                     int expected_tag = 16)
{
    owned<EVP_CIPHER> algorithm(EVP_CIPHER_fetch(nullptr, name, nullptr), EVP_CIPHER_free);
    check(algorithm != nullptr, ("Cipher " + std::string(name) + " is not available").c_str());
    owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    check(ctx != nullptr, "Cannot initialise cipher");
    const int mode = EVP_CIPHER_get_mode(algorithm.get());
    const bool aead = (EVP_CIPHER_get_flags(algorithm.get()) & EVP_CIPH_FLAG_AEAD_CIPHER) != 0;
    const bool ccm = mode == EVP_CIPH_CCM_MODE;
    const int enc = encrypt ? 1 : 0;
    const int tag_length = static_cast<int>(tag.size());
    check(EVP_CipherInit_ex2(ctx.get(), algorithm.get(), nullptr, nullptr, enc, nullptr), "Cannot initialise cipher");

    const int key_length = EVP_CIPHER_CTX_get_key_length(ctx.get());
    if (key.empty()
        || (static_cast<int>(key.size()) != key_length
            && EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) != 1)) {
        ERR_clear_error();
        throw std::runtime_error("Key must be " + std::to_string(key_length) + " bytes, got "
                                 + std::to_string(key.size()));
    }
    const int iv_length = EVP_CIPHER_CTX_get_iv_length(ctx.get());
    // Key wrap without an IV uses the standard initial value of RFC 3394 / RFC 5649.
    if (iv_length > 0 && !(mode == EVP_CIPH_WRAP_MODE && iv.empty())) {
        if (iv.empty())
            throw std::runtime_error("This cipher needs a " + std::to_string(iv_length) + " byte IV");
        if (static_cast<int>(iv.size()) != iv_length
            && (!aead
                || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(iv.size()), nullptr) <= 0
                // Some ciphers accept the call and keep their length; they would read past a shorter IV.
                || EVP_CIPHER_CTX_get_iv_length(ctx.get()) != static_cast<int>(iv.size()))) {
            ERR_clear_error();
            if (mode == EVP_CIPH_CCM_MODE)
                throw std::runtime_error("CCM takes a nonce of 7 to 13 bytes, got "
                                         + std::to_string(iv.size()));
            if (mode == EVP_CIPH_OCB_MODE)
                throw std::runtime_error("OCB takes a nonce of 1 to 15 bytes, got "
                                         + std::to_string(iv.size()));
            throw std::runtime_error("IV must be " + std::to_string(iv_length) + " bytes, got "
                                     + std::to_string(iv.size()));
        }
    }
    // OpenSSL wraps nothing into nothing and unwraps nothing as if it were authentic.
    if (mode == EVP_CIPH_WRAP_MODE && data.empty())
        throw std::runtime_error(encrypt ? "Key wrap needs data: there is nothing to wrap"
                                         : "Key unwrap needs data: an empty value is not authentic");
    if (aead && !encrypt) {
        if (tag.empty())
            throw std::runtime_error("AEAD decryption needs the authentication tag");
        if (tag_length != expected_tag)
            throw std::runtime_error("Tag must be " + std::to_string(expected_tag) + " bytes, got "
                                     + std::to_string(tag_length));
    }
    // CCM takes its tag length (and, decrypting, the tag) before the key; so does OCB with a short tag.
    if (ccm || (mode == EVP_CIPH_OCB_MODE && tag_length != 16))
        check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, tag_length,
                                  ccm && !encrypt ? tag.data() : nullptr) > 0,
              ("Invalid tag length " + std::to_string(tag_length)).c_str());
    check(EVP_CipherInit_ex2(ctx.get(), nullptr, key.data(), iv.empty() ? nullptr : iv.data(), enc, nullptr),
          "Cannot set key / IV");
    EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0);

    int length = 0;
    if (ccm)
        check(EVP_CipherUpdate(ctx.get(), nullptr, &length, nullptr, static_cast<int>(data.size())),
              "Cannot set CCM message length");
    if (!aad.empty()) {
        if (!aead)
            throw std::runtime_error("AAD is only supported by AEAD ciphers");
        check(EVP_CipherUpdate(ctx.get(), nullptr, &length, aad.data(), static_cast<int>(aad.size())),
              "Cannot process AAD");
    }
    if (aead && !encrypt && !ccm)
        check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, tag_length, tag.data()) > 0, "Invalid tag");

    bytes out(data.size() + static_cast<size_t>(EVP_CIPHER_get_block_size(algorithm.get())) + 64);
    check(EVP_CipherUpdate(ctx.get(), out.data(), &length, data_of(data), static_cast<int>(data.size())),
          encrypt ? "Encryption failed" : "Decryption failed (wrong key, IV or tag)");
    int total = length;
    if (!(ccm && !encrypt)) {
        check(EVP_CipherFinal_ex(ctx.get(), out.data() + total, &length),
              encrypt ? "Encryption failed (data not a multiple of the block size without padding?)"
                      : "Decryption failed (wrong key, IV, tag or padding)");
        total += length;
    }
    out.resize(static_cast<size_t>(total));
    if (aead && encrypt)
        check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, tag_length, tag.data()) > 0,
              "Cannot read authentication tag");
    return out;
}
)cpp",
      ""}},

    {"unpad", {"", R"py(def pkcs7_unpad(data, block_bits):
    """Takes off PKCS #7 padding, failing in the element's words where the package has its own."""
    unpadder = sympadding.PKCS7(block_bits).unpadder()
    try:
        return unpadder.update(data) + unpadder.finalize()
    except ValueError:
        raise ValueError("Decryption failed (wrong key, IV, tag or padding)") from None
)py"}},

    {"mac",
     {R"cpp(static bytes mac(const char *name, const bytes &key, const bytes &data,
                                  const Params &params = Params())
{
    owned<EVP_MAC> algorithm(EVP_MAC_fetch(nullptr, name, nullptr), EVP_MAC_free);
    check(algorithm != nullptr, (std::string(name) + " is not available").c_str());
    owned<EVP_MAC_CTX> ctx(EVP_MAC_CTX_new(algorithm.get()), EVP_MAC_CTX_free);
    const std::string init = "Cannot initialise " + std::string(name) + " (check key length and parameters)";
    check(ctx && EVP_MAC_init(ctx.get(), data_of(key), key.size(), params.get()) == 1, init.c_str());
    const std::string failed = std::string(name) + " failed";
    check(EVP_MAC_update(ctx.get(), data_of(data), data.size()), failed.c_str());
    size_t length = 0;
    check(EVP_MAC_final(ctx.get(), nullptr, &length, 0), failed.c_str());
    bytes out(length);
    check(EVP_MAC_final(ctx.get(), out.data(), &length, out.size()), failed.c_str());
    out.resize(length);
    return out;
}

// CMAC is defined over a block cipher in CBC mode. OpenSSL 3.0 and 3.1 take any mode and give a
// MAC of the wrong size; later releases refuse it, as the element does.
static void cmac_cipher(const char *name)
{
    owned<EVP_CIPHER> algorithm(EVP_CIPHER_fetch(nullptr, name, nullptr), EVP_CIPHER_free);
    ERR_clear_error();
    if (algorithm && EVP_CIPHER_get_mode(algorithm.get()) != EVP_CIPH_CBC_MODE)
        throw std::runtime_error("Cannot initialise CMAC (check key length and parameters)");
}
)cpp",
      ""}},

    {"kdf",
     {R"cpp(static bytes kdf(const char *name, size_t length, const Params &params)
{
    owned<EVP_KDF> algorithm(EVP_KDF_fetch(nullptr, name, nullptr), EVP_KDF_free);
    check(algorithm != nullptr, (std::string(name) + " is not available").c_str());
    owned<EVP_KDF_CTX> ctx(EVP_KDF_CTX_new(algorithm.get()), EVP_KDF_CTX_free);
    const std::string failed = std::string(name) + " derivation failed";
    bytes out(length);
    check(ctx && EVP_KDF_derive(ctx.get(), out.data(), out.size(), params.get()) == 1, failed.c_str());
    return out;
}
)cpp",
      ""}},

    {"unsupported",
     {R"cpp(// Stops the program at an element whose code this program does not have.
[[noreturn]] static void unsupported(const char *what)
{
    throw std::runtime_error(std::string(what) + " has no generated C++ code yet");
}
)cpp",
      R"py(def unsupported(what):
    raise NotImplementedError(what + " is not available in the 'cryptography' package, "
                              "switch the code view to C++")
)py"}},
};

} // namespace

HelperText dataHelperText(QStringView key)
{
    return findHelperText(dataEntries, key);
}
