/*
 * Serves source text in C++ and Python for writing and reading PKCS #12 bundles, held as raw
 * string literals in a one-entry table that is looked up by key. In both texts, export checks the
 * password and name, loads the key and optional certificate, then returns the encoded bundle.
 * Import unpacks the outer layers, verifies the MAC if there is one, and carries the password form
 * that matched into the decryption of the bags. It keeps the first private key and then picks the
 * first certificate whose public key matches it. Iteration counts are added to one running total
 * per import, so derivations must be weighed before they run.
 */
#include "HelperTexts.h"

namespace {

// PKCS #12 bundles, made and read as the elements make and read them.
const HelperEntry pkcs12Entries[] = {
    {"pkcs12",
     {R"cpp(// PKCS #12 (.p12 / .pfx), a password protected bundle of a private key and its certificate.
// Zeros for the numeric choices take the library's defaults: AES-256-CBC with PBKDF2 and an
// HMAC-SHA-256 integrity check.
static bytes pkcs12_export(const bytes &key_bytes, const bytes &certificate, const bytes &password,
                                            const bytes &name)
{
    const std::string pass = text(password);
    const std::string friendly = text(name);
    if (pass.empty())
        throw std::runtime_error("Enter a password");
    // A NUL would end the C string early: the bundle would be sealed with a shorter password.
    if (pass.find('\0') != std::string::npos)
        throw std::runtime_error(
            "The password contains a NUL character (U+0000), which PKCS #12 cannot carry");
    if (friendly.find('\0') != std::string::npos)
        throw std::runtime_error(
            "The name contains a NUL character (U+0000), which PKCS #12 cannot carry");
    owned<EVP_PKEY> key = load_key(key_bytes);
    if (!has_private_key(key.get()))
        throw std::runtime_error("PKCS #12 needs the private key");
    owned<X509> cert(nullptr, X509_free);
    if (!certificate.empty()) {
        const unsigned char *p = certificate.data();
        cert.reset(d2i_X509(nullptr, &p, static_cast<long>(certificate.size())));
        check(cert != nullptr, "Certificate is not a DER X.509 certificate");
    }
    owned<PKCS12> bundle(PKCS12_create(pass.c_str(), friendly.empty() ? nullptr : friendly.c_str(), key.get(),
                                       cert.get(), nullptr, 0, 0, 0, 0, 0),
                         PKCS12_free);
    check(bundle != nullptr, "Cannot create the PKCS #12 bundle");
    unsigned char *der = nullptr;
    const int length = i2d_PKCS12(bundle.get(), &der);
    owned<unsigned char> owned_der(der, [](unsigned char *p) { OPENSSL_free(p); });
    check(length > 0, "Cannot encode the PKCS #12 bundle");
    return bytes(der, der + length);
}

struct Pkcs12Contents
{
    bytes private_key;
    bytes certificate;
};

// What one key derivation asks for, weighed as the element weighs it before it runs: at most a
// million iterations each and four million for the whole file.
static void pkcs12_work(const X509_ALGOR *algorithm, long &total)
{
    const ASN1_OBJECT *object = nullptr;
    int type = 0;
    const void *value = nullptr;
    X509_ALGOR_get0(&object, &type, &value, algorithm);
    long iterations = 0;
    if (type == V_ASN1_SEQUENCE && OBJ_obj2nid(object) == NID_pbes2) {
        owned<PBE2PARAM> pbes2(static_cast<PBE2PARAM *>(ASN1_item_unpack(static_cast<const ASN1_STRING *>(value),
                                                                          ASN1_ITEM_rptr(PBE2PARAM))),
                               PBE2PARAM_free);
        if (pbes2)
            return pkcs12_work(pbes2->keyfunc, total);
    } else if (type == V_ASN1_SEQUENCE && OBJ_obj2nid(object) == NID_id_pbkdf2) {
        owned<PBKDF2PARAM> kdf(static_cast<PBKDF2PARAM *>(ASN1_item_unpack(static_cast<const ASN1_STRING *>(value),
                                                                           ASN1_ITEM_rptr(PBKDF2PARAM))),
                               PBKDF2PARAM_free);
        iterations = kdf ? ASN1_INTEGER_get(kdf->iter) : 0;
    } else if (type == V_ASN1_SEQUENCE) {
        owned<PBEPARAM> pbe(static_cast<PBEPARAM *>(ASN1_item_unpack(static_cast<const ASN1_STRING *>(value),
                                                                     ASN1_ITEM_rptr(PBEPARAM))),
                            PBEPARAM_free);
        iterations = pbe ? ASN1_INTEGER_get(pbe->iter) : 0;
    }
    ERR_clear_error();
    if (iterations > 1000000)
        throw std::runtime_error("The PKCS #12 file asks for " + std::to_string(iterations)
                                 + " key-derivation iterations; more than 1000000 are refused");
    total += std::max(iterations, 0L);
    if (total > 4000000)
        throw std::runtime_error("The PKCS #12 file asks for at least " + std::to_string(total)
                                 + " key-derivation iterations in all; more than 4000000 are refused");
}

static bytes pkcs8_der(const PKCS8_PRIV_KEY_INFO *info)
{
    unsigned char *der = nullptr;
    const int size = info ? i2d_PKCS8_PRIV_KEY_INFO(info, &der) : 0;
    owned<unsigned char> owned_der(der, [](unsigned char *q) { OPENSSL_free(q); });
    check(size > 0, "Wrong password, or the file is damaged");
    return bytes(der, der + size);
}

// The first private key of the bags (PKCS #8 DER) and every X.509 certificate, in file order.
static void pkcs12_bags(const STACK_OF(PKCS12_SAFEBAG) *bags, const char *pass, int length, bytes &key,
                        std::vector<owned<X509>> &certificates, long &work)
{
    const char *damaged = "Wrong password, or the file is damaged";
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG *bag = sk_PKCS12_SAFEBAG_value(bags, i);
        const int nid = PKCS12_SAFEBAG_get_nid(bag);
        if (nid == NID_keyBag && key.empty()) {
            key = pkcs8_der(PKCS12_SAFEBAG_get0_p8inf(bag));
        } else if (nid == NID_pkcs8ShroudedKeyBag && key.empty()) {
            const X509_ALGOR *algorithm = nullptr;
            X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &algorithm, nullptr);
            pkcs12_work(algorithm, work);
            owned<PKCS8_PRIV_KEY_INFO> info(PKCS12_decrypt_skey(bag, pass, length), PKCS8_PRIV_KEY_INFO_free);
            key = pkcs8_der(info.get());
        } else if (nid == NID_certBag && PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate) {
            certificates.emplace_back(PKCS12_SAFEBAG_get1_cert(bag), X509_free);
            check(certificates.back() != nullptr, damaged);
        } else if (nid == NID_safeContentsBag) {
            pkcs12_bags(PKCS12_SAFEBAG_get0_safes(bag), pass, length, key, certificates, work);
        }
    }
}

// Read as the element reads the file: the MAC checked where there is one (OpenSSL 3.0 would refuse a
// file without one), the first key, and of the certificates the one that belongs to the key.
static Pkcs12Contents pkcs12_import(const bytes &data, const bytes &password)
{
    const std::string pass = text(password);
    if (pass.find('\0') != std::string::npos)
        throw std::runtime_error(
            "The password contains a NUL character (U+0000), which PKCS #12 cannot carry");
    const char *damaged = "Wrong password, or the file is damaged";
    const unsigned char *p = data_of(data);
    owned<PKCS12> bundle(d2i_PKCS12(nullptr, &p, static_cast<long>(data.size())), PKCS12_free);
    check(bundle != nullptr, "Input is not a PKCS #12 file");
    owned<STACK_OF(PKCS7)> safes(PKCS12_unpack_authsafes(bundle.get()),
                                 [](STACK_OF(PKCS7) *s) { sk_PKCS7_pop_free(s, PKCS7_free); });
    check(safes != nullptr, damaged);
    long work = 0;
    for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
        PKCS7 *safe = sk_PKCS7_value(safes.get(), i);
        if (OBJ_obj2nid(safe->type) == NID_pkcs7_encrypted && safe->d.encrypted && safe->d.encrypted->enc_data)
            pkcs12_work(safe->d.encrypted->enc_data->algorithm, work);
    }
    // PKCS #12 tells no password from an empty one: an empty field tries both, as PKCS12_parse does.
    std::vector<const char *> candidates {pass.c_str()};
    if (pass.empty())
        candidates = {nullptr, ""};
    const char *used = candidates.front();
    if (PKCS12_mac_present(bundle.get())) {
        const ASN1_INTEGER *iterations = nullptr;
        PKCS12_get0_mac(nullptr, nullptr, nullptr, &iterations, bundle.get());
        bool verified = false;
        for (const char *candidate : candidates) {
            X509_ALGOR *mac = nullptr;
            PKCS12_get0_mac(nullptr, const_cast<const X509_ALGOR **>(&mac), nullptr, nullptr, bundle.get());
            pkcs12_work(mac, work);
            const long count = iterations ? ASN1_INTEGER_get(iterations) : 1;
            if (count > 1000000)
                throw std::runtime_error("The PKCS #12 file asks for " + std::to_string(count)
                                         + " key-derivation iterations; more than 1000000 are refused");
            if (PKCS12_verify_mac(bundle.get(), candidate, candidate ? static_cast<int>(pass.size()) : 0) == 1) {
                used = candidate;
                verified = true;
                break;
            }
        }
        check(verified, damaged);
    }
    const int length = used ? static_cast<int>(pass.size()) : 0;
    bytes key_der;
    std::vector<owned<X509>> certificates;
    for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
        PKCS7 *safe = sk_PKCS7_value(safes.get(), i);
        const int type = OBJ_obj2nid(safe->type);
        if (type != NID_pkcs7_data && type != NID_pkcs7_encrypted)
            continue;
        // Older bundles (RC2, 3DES) need the legacy provider.
        if (type == NID_pkcs7_encrypted)
            load_legacy_provider();
        owned<STACK_OF(PKCS12_SAFEBAG)> bags(
            type == NID_pkcs7_data ? PKCS12_unpack_p7data(safe) : PKCS12_unpack_p7encdata(safe, used, length),
            [](STACK_OF(PKCS12_SAFEBAG) *s) { sk_PKCS12_SAFEBAG_pop_free(s, PKCS12_SAFEBAG_free); });
        check(bags != nullptr, damaged);
        pkcs12_bags(bags.get(), used, length, key_der, certificates, work);
    }
    ERR_clear_error();
    Pkcs12Contents contents;
    if (key_der.empty())
        return contents;
    owned<EVP_PKEY> key = load_key(key_der);
    contents.private_key = save_key(key.get(), true);
    for (const owned<X509> &cert : certificates) {
        const bool belongs = X509_check_private_key(cert.get(), key.get()) == 1;
        ERR_clear_error();
        if (!belongs)
            continue;
        unsigned char *out = nullptr;
        const int written = i2d_X509(cert.get(), &out);
        owned<unsigned char> owned_out(out, [](unsigned char *q) { OPENSSL_free(q); });
        check(written > 0, "Cannot encode the certificate");
        contents.certificate.assign(out, out + written);
        break;
    }
    return contents;
}
)cpp",
      R"py(def pkcs12_export(key, certificate, password, name):
    """PKCS #12 (.p12 / .pfx), a password protected bundle of a private key and its certificate."""
    if not password:
        raise ValueError("Enter a password")
    for what, value in (("password", password), ("name", name)):
        if "\0" in value:
            raise ValueError("The %s contains a NUL character (U+0000), which PKCS #12 cannot carry" % what)
    private = load_private_key(key, "PKCS #12 needs the private key")
    try:
        cert = x509.load_der_x509_certificate(certificate) if certificate else None
    except ValueError:
        raise ValueError("Certificate is not a DER X.509 certificate") from None
    if cert is not None and public_der(cert.public_key()) != public_der(private):
        raise ValueError("Cannot create the PKCS #12 bundle")
    # The package would write the point uncompressed, where OpenSSL bundles the key as it came.
    kept = kept_key(key)
    if kept and not kept["dh"] and not kept["ml"]:
        unsupported("PKCS #12 export of EC keys with a compressed point")
    try:
        return pkcs12.serialize_key_and_certificates(name.encode() or None, private, cert, None,
                                                     serialization.BestAvailableEncryption(password.encode()))
    except TypeError:  # the package bundles RSA, DSA, EC, Ed25519 and Ed448 keys only
        kind = type(private).__name__.strip("_").replace("PrivateKey", "")
        if kind.startswith("ML"):
            kind = "ML-%s-%s" % (kind[2:5], kind[5:])
    unsupported("PKCS #12 export of %s keys" % kind)


def pkcs12_work(budget, iterations):
    """Weighs a key derivation before it runs, as the element does: at most a million iterations each and
    four million for the whole file."""
    if iterations > 1000000:
        raise ValueError("The PKCS #12 file asks for %d key-derivation iterations; more than 1000000 are refused"
                         % iterations)
    budget[0] += iterations
    if budget[0] > 4000000:
        raise ValueError("The PKCS #12 file asks for at least %d key-derivation iterations in all; more than "
                         "4000000 are refused" % budget[0])


def pkcs12_kdf(password, salt, purpose, iterations, digest, size):
    """The key derivation of PKCS #12 (RFC 7292, appendix B.2); the password as a BMPString."""
    u, v = hashlib.new(digest).digest_size, hashlib.new(digest).block_size

    def stretch(data):
        return (data * (v * -(-len(data) // v) // len(data) + 1))[:v * -(-len(data) // v)] if data else b""

    i, out = stretch(salt) + stretch(password), b""
    while len(out) < size:
        a = bytes([purpose]) * v + i
        for _ in range(iterations):
            a = hashlib.new(digest, a).digest()
        out += a
        b = int.from_bytes((a * (v // u + 1))[:v], "big") + 1
        i = b"".join(((int.from_bytes(i[j:j + v], "big") + b) % (1 << 8 * v)).to_bytes(v, "big")
                     for j in range(0, len(i), v))
    return out[:size]


def pkcs12_decrypt(algorithm, encrypted, password, budget):
    """The plaintext of a key or certificate bag under PBES2 (PBKDF2 with AES or 3DES in CBC mode) or
    PKCS #12's own 3DES; None for other schemes."""
    digests = {"2a864886f70d0207": "sha1", "2a864886f70d0208": "sha224", "2a864886f70d0209": "sha256",
               "2a864886f70d020a": "sha384", "2a864886f70d020b": "sha512"}
    oid, parameters = algorithm[0][1].hex(), algorithm[1][1] if len(algorithm) > 1 else b""
    try:
        if oid == "2a864886f70d01050d":  # PBES2 (RFC 8018)
            kdf, scheme = (der_items(content) for _, content in der_items(parameters))
            if kdf[0][1].hex() != "2a864886f70d01050c":  # PBKDF2
                return None
            fields = der_items(kdf[1][1])
            salt, iterations = fields[0][1], int.from_bytes(fields[1][1], "big")
            prf = [der_items(content)[0][1].hex() for tag, content in fields[2:] if tag == 0x30]
            ciphers = {"608648016503040102": algorithms.AES, "608648016503040116": algorithms.AES,
                       "60864801650304012a": algorithms.AES, "2a864886f70d0307": TripleDES}
            sizes = {"608648016503040102": 16, "608648016503040116": 24, "60864801650304012a": 32,
                     "2a864886f70d0307": 24}
            name = scheme[0][1].hex()
            if name not in ciphers or (prf and prf[0] not in digests):
                return None
            pkcs12_work(budget, iterations)
            key = hashlib.pbkdf2_hmac(digests[prf[0]] if prf else "sha1", (password or "").encode(), salt,
                                      iterations, sizes[name])
            kind, iv = ciphers[name](key), scheme[1][1]
        elif oid == "2a864886f70d010c0103":  # pbeWithSHAAnd3-KeyTripleDES-CBC (RFC 7292, appendix C)
            fields = der_items(parameters)
            salt, iterations = fields[0][1], int.from_bytes(fields[1][1], "big")
            pkcs12_work(budget, 2 * iterations)
            secret = password.encode("utf-16-be") + b"\0\0" if password is not None else b""
            kind = TripleDES(pkcs12_kdf(secret, salt, 1, iterations, "sha1", 24))
            iv = pkcs12_kdf(secret, salt, 2, iterations, "sha1", 8)
        else:
            return None
        decryptor = Cipher(kind, modes.CBC(iv)).decryptor()
        unpadder = sympadding.PKCS7(kind.block_size).unpadder()
        return unpadder.update(decryptor.update(encrypted) + decryptor.finalize()) + unpadder.finalize()
    except (IndexError, ValueError):
        raise ValueError("Wrong password, or the file is damaged") from None


def pkcs12_bags(contents, password, budget, found):
    """Takes the first private key (PKCS #8 DER) and every certificate of SafeContents, in file order."""
    for bag in der_items(der_items(contents)[0][1]):
        fields = der_items(bag[1])
        kind, value = fields[0][1].hex(), der_items(fields[1][1])[0]
        if kind == "2a864886f70d010c0a0101" and found["key"] is None:  # keyBag
            found["key"] = der_value(*value)
        elif kind == "2a864886f70d010c0a0102" and found["key"] is None:  # pkcs8ShroudedKeyBag
            algorithm, encrypted = der_items(value[1])
            found["key"] = pkcs12_decrypt(der_items(algorithm[1]), encrypted[1], password, budget)
            if found["key"] is None:
                unsupported("Reading a private key encrypted this way from a PKCS #12 file")
        elif kind == "2a864886f70d010c0a0103":  # certBag of an X.509 certificate
            cert = der_items(value[1])
            if cert[0][1].hex() == "2a864886f70d01091601":
                found["certificates"].append(der_items(cert[1][1])[0][1])
        elif kind == "2a864886f70d010c0a0106":  # safeContentsBag
            pkcs12_bags(der_value(*value), password, budget, found)


def pkcs12_import(data, password):
    """The first private key of a PKCS #12 file as OpenSSL writes it, and the certificate that belongs to
    it, read as the element reads the file: the MAC checked where there is one, each key derivation
    weighed first, and a key of a type the package cannot hold kept as the file holds it."""
    if "\0" in password:
        raise ValueError("The password contains a NUL character (U+0000), which PKCS #12 cannot carry")
    try:
        pfx = der_items(der_items(data)[0][1])
        content = der_items(der_items(pfx[1][1])[1][1])[0][1]  # the AuthenticatedSafe, which the MAC covers
        safes = der_items(der_items(content)[0][1])
    except (IndexError, ValueError):
        raise ValueError("Input is not a PKCS #12 file") from None
    damaged, budget = "Wrong password, or the file is damaged", [0]
    used = password
    try:
        if len(pfx) > 2:  # MacData: HMAC under a key of PKCS #12's derivation (RFC 7292, appendix B)
            mac = der_items(pfx[2][1])
            digest_info, salt = der_items(mac[0][1]), mac[1][1]
            iterations = int.from_bytes(mac[2][1], "big") if len(mac) > 2 else 1
            digest = {"2b0e03021a": "sha1", "608648016503040204": "sha224", "608648016503040201": "sha256",
                      "608648016503040202": "sha384", "608648016503040203": "sha512"}.get(
                der_items(digest_info[0][1])[0][1].hex())
            if digest is None:
                unsupported("Checking this kind of PKCS #12 MAC")
            # PKCS #12 tells no password from an empty one: an empty field tries both.
            for used in ([password] if password else [None, ""]):
                pkcs12_work(budget, iterations)
                secret = used.encode("utf-16-be") + b"\0\0" if used is not None else b""
                key = pkcs12_kdf(secret, salt, 3, iterations, digest, hashlib.new(digest).digest_size)
                if hmac.compare_digest(hmac.new(key, content, digest).digest(), digest_info[1][1]):
                    break
            else:
                raise ValueError(damaged)
        found, unread = {"key": None, "certificates": []}, False
        for _, safe in safes:
            value = der_items(safe)
            if value[0][1].hex() == "2a864886f70d010701":  # data
                pkcs12_bags(der_items(value[1][1])[0][1], used, budget, found)
            elif value[0][1].hex() == "2a864886f70d010706":  # encryptedData
                parts = der_items(der_items(der_items(value[1][1])[0][1])[1][1])
                plain = pkcs12_decrypt(der_items(parts[1][1]), parts[2][1], used, budget)
                if plain is None:
                    unread = True
                else:
                    pkcs12_bags(plain, used, budget, found)
    except (IndexError, ValueError) as error:
        raise ValueError(str(error) if str(error).startswith("The PKCS #12") else damaged) from None
    certificates = found["certificates"]
    if unread:  # RC2 and the like, which the package reads through OpenSSL
        try:
            _, cert, others = pkcs12.load_key_and_certificates(data, password.encode())
        except (TypeError, ValueError, UnsupportedAlgorithm):
            unsupported("Reading the certificates of this PKCS #12 file")
        certificates += [c.public_bytes(serialization.Encoding.DER) for c in ([cert] if cert else []) + others]
    key = found["key"]
    if key is None:
        return b"", b""
    try:
        refuse_unheld_key(key)
        private = pkcs8_private_key(key)
    except NotImplementedError:
        private = key  # a type the package cannot hold: OpenSSL's bytes, as the file holds them
    public = spki_public_key(private) if private is not key else None
    for cert in certificates:
        if public is not None and public_der(x509.load_der_x509_certificate(cert).public_key()) == public:
            return private, cert
    return private, b""
)py"}},
};

} // namespace

// The texts returned from here are data to this program's compiler, so a mistake inside them shows
// up only where they are compiled or run. Being raw literals, they keep the NUL escapes as a
// backslash and a zero, and neither text may contain its own closing delimiter. Both carry the
// same limits, so change them together: in a file without a MAC, five PBES2 encrypted parts of
// 900000 iterations each pass the limit of 1000000, but the fifth brings the total to 4500000,
// over 4000000, and import throws.
HelperText pkcs12HelperText(QStringView key)
{
    // The table is passed as a whole array, with neither a count nor an end marker beside it. Keep
    // it an array, because a plain pointer would drop the length. It is private to this source
    // file and has static storage, so it outlives each call, and this function is the way to reach
    // it from elsewhere. The key to match is the entry's first field, and the C++ text stands
    // before the Python text in the entry; both are strings, so swapping them would still compile.
    return findHelperText(pkcs12Entries, key);
}
