/*
 * Supplies the source text, in C++ and Python, with which generated programs read, check and
 * rewrite keys. In C++, load_key splits PEM into blocks, tries each as a key pair, then as a
 * public key, then as parameters, and passes the first key found to check_key; in Python, read_key
 * takes the candidates in turn, refuses types it cannot hold, and checks RSA numbers before
 * parsing. Both raise the same messages for the same faults, so a changed wording must be changed
 * in both. The "ml_keys" and "ml_seed_keys" texts redefine read_private and kept_pkcs8 from
 * "keys", and the later definition wins in Python, so they must follow it.
 */
#include "HelperTexts.h"

namespace {

// Reading keys as the elements read them: the same forms, the same checks, the same words.
const HelperEntry keyReadingEntries[] = {
    {"keys",
     {R"cpp(// Keys are passed around as DER (or PEM) bytes, as between the elements.
static owned<BIGNUM> bn_param(EVP_PKEY *key, const char *name)
{
    BIGNUM *value = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &value) != 1)
        ERR_clear_error();
    return owned<BIGNUM>(value, BN_clear_free);
}

// Declines every passphrase request: an encrypted key is no key here, and never prompts.
static int no_passphrase(char *, size_t, size_t *, const OSSL_PARAM[], void *)
{
    return 0;
}

static owned<EVP_PKEY> decode_key(const std::string &data, int selection)
{
    EVP_PKEY *key = nullptr;
    owned<OSSL_DECODER_CTX> ctx(
        OSSL_DECODER_CTX_new_for_pkey(&key, nullptr, nullptr, nullptr, selection, nullptr, nullptr),
        OSSL_DECODER_CTX_free);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(data.data());
    size_t left = data.size();
    const bool decoded = ctx && OSSL_DECODER_CTX_set_passphrase_cb(ctx.get(), no_passphrase, nullptr) == 1
                         && OSSL_DECODER_from_data(ctx.get(), &p, &left) == 1;
    owned<EVP_PKEY> result(key, EVP_PKEY_free);
    return decoded ? std::move(result) : owned<EVP_PKEY>(nullptr, EVP_PKEY_free);
}

// The whole PEM blocks of a text in order; a block whose END line is missing is skipped.
static std::vector<std::string> pem_blocks(const std::string &pem)
{
    const std::string begin = "-----BEGIN ", dashes = "-----";
    std::vector<std::string> blocks;
    size_t start = pem.find(begin);
    while (start != std::string::npos) {
        const size_t label_end = pem.find(dashes, start + begin.size());
        if (label_end == std::string::npos)
            break;
        const size_t next = pem.find(begin, start + begin.size());
        const std::string end_line = "-----END " + pem.substr(start + begin.size(), label_end - start - begin.size())
                                     + dashes;
        const size_t end = pem.find(end_line, label_end);
        if (end == std::string::npos || (next != std::string::npos && next < end)) {
            start = next;
            continue;
        }
        blocks.push_back(pem.substr(start, end + end_line.size() - start) + "\n");
        start = pem.find(begin, end + end_line.size());
    }
    return blocks;
}

// An RSA private key's numbers checked against each other, as the elements check them: n is the
// product of the factors, e and d are inverse modulo every factor minus one, and the CRT values
// follow. OpenSSL's own check also proves the factors prime, which takes minutes for large keys.
static std::string rsa_problem(EVP_PKEY *key)
{
    owned<BN_CTX> ctx(BN_CTX_new(), BN_CTX_free);
    owned<BIGNUM> n = bn_param(key, "n"), e = bn_param(key, "e"), d = bn_param(key, "d");
    if (!ctx || !n || !e || !d)
        return "The RSA key lacks n, e or d";
    if (!BN_is_odd(e.get()) || BN_is_one(e.get()) || BN_cmp(e.get(), n.get()) >= 0)
        return "The RSA public exponent e is not valid";
    if (BN_is_zero(d.get()) || BN_cmp(d.get(), n.get()) >= 0)
        return "The RSA private exponent d is not valid";
    owned<BIGNUM> product(BN_new(), BN_clear_free), less(BN_new(), BN_clear_free), t(BN_new(), BN_clear_free);
    if (!product || !less || !t || !BN_one(product.get()))
        return "Cannot check the RSA key";
    // (a × b) mod m is 1.
    const auto inverse = [&](const BIGNUM *a, const BIGNUM *b, const BIGNUM *m) {
        return BN_mod_mul(t.get(), a, b, m, ctx.get()) == 1 && BN_is_one(t.get());
    };
    std::vector<owned<BIGNUM>> factors;
    for (int i = 1; i <= 10; ++i) {
        owned<BIGNUM> factor = bn_param(key, ("rsa-factor" + std::to_string(i)).c_str());
        if (!factor)
            break;
        factors.push_back(std::move(factor));
    }
    ERR_clear_error();
    if (factors.size() < 2) {
        // Without factors only m^(e·d) = m can be tested.
        owned<BIGNUM> two(BN_new(), BN_clear_free);
        const bool back = two && BN_set_word(two.get(), 2) && BN_mod_exp(t.get(), two.get(), e.get(), n.get(), ctx.get())
                          && BN_mod_exp(t.get(), t.get(), d.get(), n.get(), ctx.get()) && BN_cmp(t.get(), two.get()) == 0;
        return back ? "" : "The RSA exponents e and d do not belong together";
    }
    for (const owned<BIGNUM> &factor : factors) {
        if (BN_cmp(factor.get(), BN_value_one()) <= 0 || !BN_sub(less.get(), factor.get(), BN_value_one())
            || !BN_mul(product.get(), product.get(), factor.get(), ctx.get()))
            return "The RSA factors are not valid";
        if (!inverse(e.get(), d.get(), less.get()))
            return "The RSA exponents e and d do not belong together";
    }
    if (BN_cmp(product.get(), n.get()) != 0)
        return "The RSA modulus n is not the product of the key's factors";
    // The CRT values, where the key carries them, follow from d, p and q.
    const char *exponents[] = {"rsa-exponent1", "rsa-exponent2"};
    for (int i = 0; i < 2; ++i) {
        owned<BIGNUM> value = bn_param(key, exponents[i]);
        if (value
            && (!BN_sub(less.get(), factors[i].get(), BN_value_one()) || !BN_mod(t.get(), d.get(), less.get(), ctx.get())
                || BN_cmp(t.get(), value.get()) != 0))
            return "The RSA CRT exponents do not belong to d";
    }
    owned<BIGNUM> qi = bn_param(key, "rsa-coefficient1");
    ERR_clear_error();
    if (qi && !inverse(qi.get(), factors[1].get(), factors[0].get()))
        return "The RSA CRT coefficient does not belong to p and q";
    return "";
}

// Refuses, as the elements do, a key beyond OpenSSL's own bounds or whose parts do not belong together.
static void check_key(EVP_PKEY *key, bool private_key)
{
    const bool rsa = EVP_PKEY_is_a(key, "RSA") || EVP_PKEY_is_a(key, "RSA-PSS");
    const bool dsa = EVP_PKEY_is_a(key, "DSA");
    const int bits = EVP_PKEY_get_bits(key);
    if (rsa && bits > 16384)
        throw std::runtime_error("The RSA modulus has " + std::to_string(bits) + " bits; more than 16384 bits are refused");
    if ((dsa || EVP_PKEY_is_a(key, "DH") || EVP_PKEY_is_a(key, "DHX")) && bits > 10000)
        throw std::runtime_error(std::string("The ") + (dsa ? "DSA" : "DH") + " prime p has " + std::to_string(bits)
                                 + " bits; more than 10000 bits are refused");
    if (private_key && rsa) {
        const std::string problem = rsa_problem(key);
        if (!problem.empty())
            throw std::runtime_error(problem);
    }
    const char *broken = private_key ? "The key is not valid: its parts do not belong together"
                                     : "The public key is not valid";
    owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), EVP_PKEY_CTX_free);
    check(ctx != nullptr, "Cannot check the key");
    check(private_key && !rsa ? EVP_PKEY_check(ctx.get()) : EVP_PKEY_public_check(ctx.get()), broken);
    if (private_key && rsa)
        check(EVP_PKEY_private_check(ctx.get()), broken);
}

// A key as the elements read it: DER, or PEM text block by block, where attribute lines, blank
// lines or a parameters block may come before the key; a key pair before a public key, since
// OpenSSL takes an RSAPublicKey for DH parameters otherwise.
static owned<EVP_PKEY> load_key(const bytes &data)
{
    if (data.size() > 65536)
        throw std::runtime_error("The key input is " + std::to_string(data.size())
                                 + " bytes; inputs above 65536 bytes are not read as keys");
    const std::string whole(data.begin(), data.end());
    const bool is_text = std::none_of(data.begin(), data.end(), [](unsigned char c) {
        return (c < 0x20 && (c < '\t' || c > '\r')) || c == 0x7f;
    });
    std::vector<std::string> blocks = is_text ? pem_blocks(whole) : std::vector<std::string>();
    const bool pem = !blocks.empty();
    if (!pem)
        blocks.push_back(whole);
    std::string parameters; // the type of domain parameters found instead of a key
    for (const std::string &block : blocks) {
        bool private_key = true;
        owned<EVP_PKEY> key = decode_key(block, EVP_PKEY_KEYPAIR);
        if (!key) {
            private_key = false;
            key = decode_key(block, EVP_PKEY_PUBLIC_KEY);
        }
        if (!key) {
            owned<EVP_PKEY> domain = decode_key(block, EVP_PKEY_KEY_PARAMETERS);
            if (domain && parameters.empty() && EVP_PKEY_get0_type_name(domain.get()))
                parameters = EVP_PKEY_get0_type_name(domain.get());
            continue;
        }
        ERR_clear_error();
        try {
            check_key(key.get(), private_key);
        } catch (const std::exception &) {
            // DH parameters in DER have the shape of an RSA public key whose e is 2.
            owned<EVP_PKEY> domain = !private_key && !pem ? decode_key(block, EVP_PKEY_KEY_PARAMETERS)
                                                          : owned<EVP_PKEY>(nullptr, EVP_PKEY_free);
            if (domain && EVP_PKEY_get0_type_name(domain.get()))
                throw std::runtime_error(std::string("The input holds ") + EVP_PKEY_get0_type_name(domain.get())
                                         + " domain parameters, not a key");
            throw;
        }
        return key;
    }
    if (!parameters.empty())
        throw std::runtime_error("The input holds " + parameters + " domain parameters, not a key");
    check(0, "Input is not a valid key (DER or PEM expected)");
    return owned<EVP_PKEY>(nullptr, EVP_PKEY_free);
}

static bytes save_key(EVP_PKEY *key, bool private_key, const char *format = "DER")
{
    owned<OSSL_ENCODER_CTX> ctx(
        OSSL_ENCODER_CTX_new_for_pkey(key, private_key ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, format,
                                      private_key ? "PrivateKeyInfo" : "SubjectPublicKeyInfo", nullptr),
        OSSL_ENCODER_CTX_free);
    unsigned char *data = nullptr;
    size_t length = 0;
    check(ctx && OSSL_ENCODER_CTX_get_num_encoders(ctx.get()) > 0 && OSSL_ENCODER_to_data(ctx.get(), &data, &length) == 1,
          private_key ? "Cannot export private key" : "Cannot export public key");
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

// The check of an element's key input, in its words: a key of the family it takes, and no RSA-PSS
// key where it does not sign ("use"), since such a key may only sign.
static void expect_key(const bytes &data, const char *family, std::initializer_list<const char *> types,
                       const char *use = nullptr)
{
    owned<EVP_PKEY> key = load_key(data);
    const char *type = EVP_PKEY_get0_type_name(key.get());
    if (std::none_of(types.begin(), types.end(), [&](const char *name) { return EVP_PKEY_is_a(key.get(), name); }))
        throw std::runtime_error(std::string("Expected a ") + family + " key, got " + (type ? type : ""));
    if (use && EVP_PKEY_is_a(key.get(), "RSA-PSS"))
        throw std::runtime_error(std::string("RSA-PSS keys can only sign; use a plain RSA key for ") + use);
}
)cpp",
      R"py(# Keys are passed around as DER bytes, and read as the elements read them.
def key_candidates(data):
    """What a key is read from: the DER of each PEM block of a text in turn (attribute lines, blank
    lines and a parameters block may come before the key, and its lines may be indented, not its END
    line, as OpenSSL reads PEM), or the bytes themselves."""
    if any((c < 0x20 and c not in b"\t\n\r\f\v") or c == 0x7F for c in data):
        return [data]
    text, blocks = data.decode("latin-1"), []
    start = text.find("-----BEGIN ")
    while start >= 0:
        label_end = text.find("-----", start + 11)
        if label_end < 0:
            break
        end = text.find("-----END " + text[start + 11:label_end] + "-----", label_end)
        following = text.find("-----BEGIN ", start + 11)
        if end < 0 or 0 <= following < end:
            start = following
            continue
        start = text.find("-----BEGIN ", end)
        if text[end - 1:end] != "\n":
            continue
        body = text[label_end + 5:end].split("\n")
        try:
            blocks.append(base64.b64decode("".join(line.strip() for line in body if ":" not in line)))
        except ValueError:
            pass
    return blocks or [data]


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


def pem_text(der, label):
    body = base64.b64encode(der)
    lines = [body[i:i + 64] for i in range(0, len(body), 64)]
    return b"-----BEGIN " + label + b"-----\n" + b"\n".join(lines) + b"\n-----END " + label + b"-----\n"


def key_info(der):
    """(OpenSSL's name of the key's type, whether it is private, its algorithm's items) of a PKCS #8,
    SubjectPublicKeyInfo or SEC 1 key, named by its object identifiers; None for other structures."""
    try:
        items = der_items(der_items(der)[0][1])
        private = items[0][0] == 0x02
        if private and items[1][0] == 0x04:  # SEC 1's ECPrivateKey, its curve in the field [0]
            algorithm = [(0x06, bytes.fromhex("2a8648ce3d0201"))] + [
                der_items(content)[0] for tag, content in items if tag == 0xA0]
        else:
            algorithm = der_items(items[1 if private else 0][1])
    except (IndexError, ValueError):
        return None
    oid = algorithm[0][1].hex()
    names = {"2a864886f70d010101": "RSA", "2a864886f70d01010a": "RSA-PSS", "2b6570": "ED25519",
             "2b6571": "ED448", "2b656e": "X25519", "2b656f": "X448", "2a864886f70d010301": "DH",
             "2a8648ce3e0201": "DHX", "2a8648ce380401": "DSA", "2a811ccf5501822d": "SM2",
             "608648016503040401": "ML-KEM-512", "608648016503040402": "ML-KEM-768",
             "608648016503040403": "ML-KEM-1024", "608648016503040311": "ML-DSA-44",
             "608648016503040312": "ML-DSA-65", "608648016503040313": "ML-DSA-87"}
    # 2.16.840.1.101.3.4.3.20 to .31 (FIPS 205)
    for i, variant in enumerate(["SHA2-128s", "SHA2-128f", "SHA2-192s", "SHA2-192f", "SHA2-256s", "SHA2-256f",
                                 "SHAKE-128s", "SHAKE-128f", "SHAKE-192s", "SHAKE-192f", "SHAKE-256s",
                                 "SHAKE-256f"]):
        names["6086480165030403%02x" % (20 + i)] = "SLH-DSA-" + variant
    if oid == "2a8648ce3d0201":  # id-ecPublicKey: keys on the SM2 curve are SM2 keys (GB/T 32918)
        curve = algorithm[1] if len(algorithm) > 1 else (0, b"")
        return ("SM2" if curve == (0x06, bytes.fromhex("2a811ccf5501822d")) else "EC"), private, algorithm
    return names.get(oid), private, algorithm


def refuse_unheld_key(der):
    """Stops at a key the package cannot hold as OpenSSL does: types it lacks, RSA-PSS keys, which it would
    read as plain RSA keys without their restrictions, and EC keys with explicit curve parameters."""
    info = key_info(der)
    if info and (info[0] in ("SM2", "ML-KEM-512", "RSA-PSS") or (info[0] or "").startswith("SLH-DSA")):
        unsupported("Loading %s keys" % info[0])
    if info and info[0] == "EC" and len(info[2]) > 1 and info[2][1][0] == 0x30:
        unsupported("Reading EC keys with explicit curve parameters")


def rsa_problem(der):
    """The elements' check of an RSA private key's numbers (PKCS #8 or PKCS #1): n is the product of
    the factors, e and d are inverse modulo each factor minus one, the CRT values follow. None when
    they belong together or the data holds no RSA private key."""
    try:
        info = key_info(der)
        if info and info[0] in ("RSA", "RSA-PSS") and info[1]:
            der = der_items(der_items(der)[0][1])[2][1]
        fields = der_items(der_items(der)[0][1])
        if len(fields) < 9 or any(tag != 0x02 for tag, _ in fields[:9]):
            return None
    except (IndexError, ValueError):
        return None
    n, e, d, p, q, dp, dq, qi = (int.from_bytes(content, "big") for _, content in fields[1:9])
    if e % 2 == 0 or e == 1 or e >= n:
        return "The RSA public exponent e is not valid"
    if d == 0 or d >= n:
        return "The RSA private exponent d is not valid"
    for factor in (p, q):
        if factor <= 1:
            return "The RSA factors are not valid"
        if e * d % (factor - 1) != 1:
            return "The RSA exponents e and d do not belong together"
    if p * q != n:
        return "The RSA modulus n is not the product of the key's factors"
    if d % (p - 1) != dp or d % (q - 1) != dq:
        return "The RSA CRT exponents do not belong to d"
    if qi * q % p != 1:
        return "The RSA CRT coefficient does not belong to p and q"
    return None


def read_private(der):
    try:
        return serialization.load_der_private_key(der, password=None)
    except (ValueError, TypeError, UnsupportedAlgorithm):  # TypeError: an encrypted key
        return None


def read_public(der):
    try:
        return serialization.load_der_public_key(der)
    except (ValueError, UnsupportedAlgorithm):
        return None


def check_private_key(key):
    """The elements' check that an EC key's public point is the one of its private value, which older
    releases of the package leave out."""
    if isinstance(key, ec.EllipticCurvePrivateKey):
        point = ec.derive_private_key(key.private_numbers().private_value, key.curve).public_key()
        if point.public_numbers() != key.public_key().public_numbers():
            raise ValueError("The key is not valid: its parts do not belong together")


def read_key(data):
    """(key, whether it is private, the DER it came from) of the first of the key_candidates that
    holds a key, with the elements' checks and words."""
    invalid = None
    for der in key_candidates(data):
        refuse_unheld_key(der)
        problem = rsa_problem(der)
        if problem:
            raise ValueError(problem)
        key = read_private(der)
        if key is not None:
            check_private_key(key)
            return key, True, der
        key = read_public(der)
        if key is not None:
            return key, False, der
        info = key_info(der)
        if info and info[0] and not invalid:
            invalid = "The key is not valid: its parts do not belong together" if info[1] else "The public key is not valid"
    raise ValueError(invalid or "Input is not a valid key (DER or PEM expected)")


def load_private_key(data, public_only="Cannot export private key"):
    """The private key; public_only is the element's message for a public key alone."""
    key, private, _ = read_key(data)
    if not private:
        raise ValueError(public_only)
    return key


def load_public_key(data):
    """Accepts a public key, or a private key whose public half is used."""
    key, private, _ = read_key(data)
    return key.public_key() if private else key


def key_type(data):
    """(OpenSSL's name of the type of the key in the data, whether it is private), the key read as
    the elements read it first; a type the package lacks is named by the key's structure alone."""
    try:
        key, private, der = read_key(data)
    except NotImplementedError:
        key, der = None, key_der(data)
    info = key_info(der)
    if info and info[0]:
        return info[0], info[1]
    if key is None:
        raise ValueError("Input is not a valid key (DER or PEM expected)")
    names = {"RSA": "RSA", "EllipticCurve": "EC", "DSA": "DSA", "DH": "DH", "Ed25519": "ED25519",
             "Ed448": "ED448", "X25519": "X25519", "X448": "X448"}
    kind = type(key).__name__.strip("_").replace("PrivateKey", "").replace("PublicKey", "")
    return names.get(kind, kind), private


def expect_key(data, family, types, use=None, private=None):
    """The check of an element's key input, in its words: a key of the family it takes, no RSA-PSS key
    where it does not sign ("use"), and where it needs one, a private key (private: its message)."""
    name, is_private = key_type(data)
    if name not in types:
        raise ValueError("Expected a %s key, got %s" % (family, name))
    if use and name == "RSA-PSS":
        raise ValueError("RSA-PSS keys can only sign; use a plain RSA key for %s" % use)
    if private and not is_private:
        raise ValueError(private)


def key_der(data):
    """The DER of the key in the data: the first of its key_candidates that names a key type by its
    structure, else the first that reads as a key."""
    for der in key_candidates(data):
        info = key_info(der)
        if info and info[0]:
            return der
    return read_key(data)[2]


def ec_point(items, private):
    """The encoded point of an EC key's items (SEC 1 carries it in the field [1] of a private key);
    empty when there is none."""
    try:
        if not private:
            return items[-1][1][1:]
        fields = der_items(der_items(items[2][1])[0][1])
        return b"".join(der_items(content)[0][1][1:] for tag, content in fields if tag == 0xA1)
    except (IndexError, ValueError):
        return b""


def kept_key(data):
    """The items of a PKCS #8 or SubjectPublicKeyInfo key that the package would write in another form than
    OpenSSL: finite-field DH (PKCS #3 or X9.42), EC with explicit curve parameters or a compressed point,
    ML-KEM and ML-DSA. Such keys keep the form they came in. None for other keys and other forms."""
    der = key_der(data)
    try:
        items = der_items(der_items(der)[0][1])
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
    ec = oid == bytes.fromhex("2a8648ce3d0201")
    explicit = ec and parameters[:1] != [] and parameters[0][0] == 0x30
    compressed = ec and not explicit and ec_point(items, private)[:1] in (b"\x02", b"\x03")
    if not (ml or dh or explicit or compressed):
        return None
    return {"items": items, "private": private, "ml": ml, "dh": dh, "der": der}


def pkcs8_private_key(data, pem=False, public_only="Cannot export private key"):
    """A private key as PKCS #8, as OpenSSL writes it. ML-KEM and ML-DSA keys hold the seed and the
    expanded key, which the package cannot write; OpenSSL adds the expanded key to a seed alone.
    public_only is the element's message for a public key alone."""
    kept = kept_key(data)
    if kept and kept["private"]:
        der = kept_pkcs8(kept)
        return pem_text(der, b"PRIVATE KEY") if pem else der
    key = load_private_key(data, public_only)
    encoding = serialization.Encoding.PEM if pem else serialization.Encoding.DER
    return key.private_bytes(encoding, serialization.PrivateFormat.PKCS8, serialization.NoEncryption())


def kept_pkcs8(kept):
    return kept["der"]


def spki_public_key(data, pem=False):
    """A public key as SubjectPublicKeyInfo, as OpenSSL writes it: DH keys, EC keys with explicit curve
    parameters or a compressed point keep the form they came with, where the package would write another."""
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


def private_der(key):
    return key.private_bytes(serialization.Encoding.DER, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())


def public_der(key):
    if hasattr(key, "private_bytes"):
        key = key.public_key()
    return key.public_bytes(serialization.Encoding.DER, serialization.PublicFormat.SubjectPublicKeyInfo)
)py"}},

    {"ml_seed_keys", {"", R"py(def kept_pkcs8(kept):
    """The program's own ML-KEM and ML-DSA keys hold their seed alone and stay so; a key that came so from
    outside OpenSSL would write with the expanded key, which the package cannot compute."""
    if kept["ml"] and der_items(kept["items"][2][1])[0][0] == 0x80:
        unsupported("The expanded private key of a seed-only ML-KEM or ML-DSA key")
    return kept["der"]
)py"}},

    {"ml_keys", {"", R"py(def read_private(der):
    """OpenSSL writes ML-KEM and ML-DSA keys with the seed and the expanded key, which the package
    does not read: they are rebuilt from the seed."""
    try:
        return serialization.load_der_private_key(der, password=None)
    except (ValueError, TypeError, UnsupportedAlgorithm):
        return seed_key(der)


def seed_key(der):
    """An ML-KEM or ML-DSA private key rebuilt from the seed of its PKCS #8 form; None for others."""
    prefix = bytes.fromhex("60864801650304")  # 2.16.840.1.101.3.4
    classes = {b"\x04\x01": (mlkem, "MLKEM512PrivateKey", "ML-KEM-512"),
               b"\x04\x02": (mlkem, "MLKEM768PrivateKey", "ML-KEM-768"),
               b"\x04\x03": (mlkem, "MLKEM1024PrivateKey", "ML-KEM-1024"),
               b"\x03\x11": (mldsa, "MLDSA44PrivateKey", "ML-DSA-44"),
               b"\x03\x12": (mldsa, "MLDSA65PrivateKey", "ML-DSA-65"),
               b"\x03\x13": (mldsa, "MLDSA87PrivateKey", "ML-DSA-87")}
    try:
        fields = der_items(der_items(der)[0][1])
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
};

} // namespace

// Finds one of the key reading texts by its row name. Whoever edits the RSA check in "keys" must
// keep its C++ and Python forms equal. Both test e·d against each factor minus one, not against
// (p-1)(q-1), so either usual choice of d passes: with p = 11, q = 17, n = 187 and e = 3, d may be
// 27 or 107, as 81 and 321 both leave 1 modulo 10 and modulo 16. For d = 27 the CRT values must be
// 7, 11 and 2, since 2·17 = 34 leaves 1 modulo 11. Swapping p and q would break that last test.
HelperText keyReadingHelperText(QStringView key)
{
    // The key names a single row, and nothing in it tells that "ml_keys" and "ml_seed_keys" build
    // on der_items and unsupported, or that they replace functions of "keys"; choosing the rows
    // and their order is up to the caller. Placed before "keys", the replacements would be
    // overwritten by the plain versions without an error, and ML-KEM or ML-DSA keys stored with
    // both seed and expanded key would no longer be rebuilt from the seed. As the array is passed
    // whole, without a count, new rows are found with no change to this call.
    return findHelperText(keyReadingEntries, key);
}
