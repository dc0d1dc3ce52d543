/*
 * Runs symmetric ciphers through OpenSSL's EVP interface and registers an Encrypt and a Decrypt
 * element for each cipher family that has ciphers available. registerCiphers builds the two specs;
 * their compute hook calls runCipher, which turns options and inputs into a CipherRequest for
 * runCipherRequest. That function uses a fresh context per call and depends on a strict order:
 * cipher, key length, IV length, early tag settings, key and IV, AAD, expected tag, data, final
 * step, produced tag. Failures leave by throwing, so no partial output is returned.
 */
#include "CipherNodes.h"
#include "ElementRegistration.h"

#include "CryptoNodes.h"
#include "elements/code/CipherEmitter.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/OptionBounds.h"

#include <openssl/err.h>

#include <algorithm>
#include <climits>

namespace {

constexpr int shortestTag = shortestAeadTag;
constexpr int fixedTag = longestAeadTag;

// These modes treat every update as a whole message, so their data cannot be split.
bool takesOnePiece(const EVP_CIPHER *cipher)
{
    switch (EVP_CIPHER_get_mode(cipher)) {
    case EVP_CIPH_CCM_MODE:
    case EVP_CIPH_XTS_MODE:
    case EVP_CIPH_WRAP_MODE:
    case EVP_CIPH_SIV_MODE:
    case EVP_CIPH_GCM_SIV_MODE:
        return true;
    default:
        // Ciphertext-stealing ciphers report CBC as their mode, so only the flag tells them apart
        // from plain CBC, which can be split.
        return (EVP_CIPHER_get_flags(cipher) & EVP_CIPH_FLAG_CTS) != 0;
    }
}

// RFC 3610 §2 and NIST SP 800-38C §A.1: a CCM nonce has 7 to 13 bytes; RFC 7253 §4.2: an OCB
// nonce at most 120 bits. The other modes take only their own length.
QString ivLengthRefusal(int mode, int ivLength, qsizetype got)
{
    if (mode == EVP_CIPH_CCM_MODE)
        return QStringLiteral("CCM takes a nonce of 7 to 13 bytes, got %1").arg(got);
    if (mode == EVP_CIPH_OCB_MODE)
        return QStringLiteral("OCB takes a nonce of 1 to 15 bytes, got %1").arg(got);
    return QStringLiteral("IV must be %1 bytes, got %2").arg(ivLength).arg(got);
}

// The pointer lives only as long as the array stays unchanged. It is not null even for an empty
// array, which matters in feedCipher: a null input has a meaning of its own for CCM.
const unsigned char *bytesOf(const QByteArray &value)
{
    return reinterpret_cast<const unsigned char *>(value.constData());
}

// One or more updates over the input, at least one even for no input; out (may be null for
// associated data) receives what OpenSSL writes. Returns false when an update fails.
bool feedCipher(EVP_CIPHER_CTX *context, unsigned char *out, qsizetype &written, const QByteArray &input,
                qsizetype pieceSize)
{
    const unsigned char *in = bytesOf(input);
    qsizetype remaining = input.size();
    // The body runs once even for empty input, because a CCM tag is checked in the update itself.
    // Otherwise 10 bytes with a pieceSize of 4 go in as 4, 4 and 2.
    do {
        const qsizetype piece = std::min(remaining, pieceSize);
        int produced = 0;
        if (EVP_CipherUpdate(context, out ? out + written : nullptr, &produced, in, static_cast<int>(piece))
            != 1)
            return false;
        // Output advances by what was produced, not by what was fed: a block mode can hold bytes
        // back until a later update or the final step.
        written += produced;
        in += piece;
        remaining -= piece;
    } while (remaining > 0);
    return true;
}

const QList<CipherFamily> &familyTable()
{
    // The last field stays empty here; cipherFamilies fills it in copies. Prefixes without a
    // hyphen match more widely: "DES" also takes DESX-CBC, and "RC4" takes the plain name RC4.
    static const QList<CipherFamily> table = {
        {QStringLiteral("AES"), {QStringLiteral("AES-")}, QStringLiteral("AES-128-CBC"), {}},
        {QStringLiteral("ChaCha20"), {QStringLiteral("ChaCha20")}, QStringLiteral("ChaCha20-Poly1305"), {}},
        {QStringLiteral("ARIA"), {QStringLiteral("ARIA-")}, QStringLiteral("ARIA-128-CBC"), {}},
        {QStringLiteral("Camellia"), {QStringLiteral("CAMELLIA-")}, QStringLiteral("CAMELLIA-128-CBC"), {}},
        {QStringLiteral("SM4"), {QStringLiteral("SM4-")}, QStringLiteral("SM4-CBC"), {}},
        {QStringLiteral("DES & 3DES"), {QStringLiteral("DES")}, QStringLiteral("DES-EDE3-CBC"), {}},
        {QStringLiteral("Legacy"),
         {QStringLiteral("BF-"), QStringLiteral("CAST5-"), QStringLiteral("IDEA-"), QStringLiteral("RC2"),
          QStringLiteral("RC4"), QStringLiteral("SEED-")},
         QStringLiteral("BF-CBC"),
         {}},
    };
    return table;
}

const QString tagLengthKey = QStringLiteral("taglen");

// Decrypting, the tag length is the one expected: whoever can alter a message can also cut
// its tag, and a forgery then passes with probability 2^-32 instead of 2^-128 (NIST SP 800-38D
// §5.2.1.2 fixes the length per key, RFC 8439 §2.8 Poly1305's at 16 bytes).
void addCipherParameters(CryptoModel &model, const QStringList &ciphers, const QString &defaultCipher)
{
    // runCipher, cipherSummary and boundTagLength read these options back by the same keys, so a
    // renamed key has to change in all of them.
    model.addComboBox(QStringLiteral("cipher"), QStringLiteral("Cipher"), ciphers, defaultCipher);
    model.addCheckBox(QStringLiteral("padding"), QStringLiteral("PKCS#7 padding"), true);
    model.addSpinBox(tagLengthKey, QStringLiteral("AEAD tag bytes"), shortestTag, fixedTag, fixedTag);
}

void boundTagLength(CryptoModel &model)
{
    // The choices depend on the selected cipher. With no specific list the full range comes back,
    // so limits set for an earlier cipher do not linger.
    const QList<int> choices = aeadTagChoices(model.optionText(QStringLiteral("cipher")));
    if (choices.isEmpty())
        model.setSpinRange(tagLengthKey, shortestTag, fixedTag);
    else
        model.setSpinChoices(tagLengthKey, choices);
}

QString cipherSummary(CryptoModel &model)
{
    const ErrorQueueMark probe;
    // Fetches directly so that an unavailable cipher becomes a text instead of an exception.
    // AES-128-CBC gives "Key 16 B, IV 16 B, block 16 B"; AES-128-GCM gives "Key 16 B, IV 12 B,
    // AEAD", as its block size is reported as 1.
    const CipherPtr cipher(
        EVP_CIPHER_fetch(nullptr, model.optionText(QStringLiteral("cipher")).toUtf8().constData(), nullptr));
    if (!cipher)
        return QStringLiteral("Cipher not available");
    QStringList parts {QStringLiteral("Key %1 B").arg(EVP_CIPHER_get_key_length(cipher.get()))};
    if (const int iv = EVP_CIPHER_get_iv_length(cipher.get()); iv > 0)
        parts << QStringLiteral("IV %1 B").arg(iv);
    if (const int block = EVP_CIPHER_get_block_size(cipher.get()); block > 1)
        parts << QStringLiteral("block %1 B").arg(block);
    if (EVP_CIPHER_get_flags(cipher.get()) & EVP_CIPH_FLAG_AEAD_CIPHER)
        parts << QStringLiteral("AEAD");
    return parts.join(QStringLiteral(", "));
}

QList<QByteArray> runCipher(CryptoModel &model, const CryptoInputs &inputs, bool encrypt)
{
    CipherRequest request;
    request.cipher = model.optionText(QStringLiteral("cipher"));
    request.encrypt = encrypt;
    // The indices follow the input order set in registerCiphers. Only Decrypt has a fifth input,
    // so index 4 must not be read when encrypting.
    request.data = inputs.values.at(0);
    request.key = inputs.values.at(1);
    request.iv = inputs.values.at(2);
    request.aad = inputs.values.at(3);
    if (!encrypt)
        request.tag = inputs.values.at(4);
    request.padding = model.optionChecked(QStringLiteral("padding"));
    request.tagLength = model.optionInt(tagLengthKey);
    CipherOutcome outcome = runCipherRequest(request);
    // The number of values matches the outputs declared for each direction: ciphertext and tag, or
    // plaintext alone. The tag is empty for a cipher that is not AEAD.
    if (encrypt)
        return {std::move(outcome.data), std::move(outcome.tag)};
    return {std::move(outcome.data)};
}

} // namespace

CipherOutcome runCipherRequest(const CipherRequest &request, qsizetype pieceSize)
{
    // A piece size of 0 would keep feedCipher looping forever, and one above cipherPieceSize could
    // overflow the int lengths of OpenSSL.
    pieceSize = std::clamp<qsizetype>(pieceSize, 1, cipherPieceSize);
    const CipherPtr cipher = fetchCipher(request.cipher);
    const CipherCtxPtr owned(EVP_CIPHER_CTX_new());
    EVP_CIPHER_CTX *context = owned.get();
    if (!context)
        throwOpenSslError(QStringLiteral("Cannot initialise cipher"));
    const bool aead = (EVP_CIPHER_get_flags(cipher.get()) & EVP_CIPH_FLAG_AEAD_CIPHER) != 0;
    const int mode = EVP_CIPHER_get_mode(cipher.get());
    const bool encrypt = request.encrypt;
    const int enc = encrypt ? 1 : 0;
    const int tagLength = request.tagLength;

    // This first call sets only cipher and direction. Key and IV follow in a second call, once
    // their lengths and any early tag setting are in place.
    if (EVP_CipherInit_ex2(context, cipher.get(), nullptr, nullptr, enc, nullptr) != 1)
        throwOpenSslError(QStringLiteral("Cannot initialise cipher"));

    // Ciphers of variable key length would take an empty key too, and some of them then
    // read key bytes that are not there.
    const int keyLength = EVP_CIPHER_CTX_get_key_length(context);
    // A key of the default length passes at once; another length is offered to OpenSSL, which
    // accepts it for ciphers of variable key length. RC4 takes 5 bytes instead of 16, while
    // AES-128-CBC with 24 ends in "Key must be 16 bytes, got 24". The INT_MAX test has to come
    // before the cast.
    const bool keyTaken = !request.key.isEmpty()
        && (request.key.size() == keyLength
            || (request.key.size() <= INT_MAX
                && EVP_CIPHER_CTX_set_key_length(context, static_cast<int>(request.key.size())) == 1));
    if (!keyTaken) {
        // The refused length may have left entries in OpenSSL's error queue; cleared, they cannot
        // turn up in a later, unrelated message.
        ERR_clear_error();
        throwError(QStringLiteral("Key must be %1 bytes, got %2").arg(keyLength).arg(request.key.size()));
    }

    const int ivLength = EVP_CIPHER_CTX_get_iv_length(context);
    // Without an IV, key wrap uses the standard initial value: A6A6A6A6A6A6A6A6
    // (RFC 3394 §2.2.3.1), or A65959A6 and the length for the padded form (RFC 5649 §3).
    const bool standardWrapIv = mode == EVP_CIPH_WRAP_MODE && request.iv.isEmpty();
    if (ivLength > 0 && !standardWrapIv) {
        if (request.iv.isEmpty())
            throwError(QStringLiteral("This cipher needs a %1 byte IV").arg(ivLength));
        // A wrong length is final for ciphers that are not AEAD: CBC under AES with 12 bytes is
        // refused. For AEAD ciphers OpenSSL decides, so AES-GCM can take 16 bytes instead of 12.
        // This must precede the second init, which reads as many IV bytes as the context expects.
        if (request.iv.size() != ivLength
            && (!aead || request.iv.size() > INT_MAX
                || EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(request.iv.size()),
                                       nullptr)
                    <= 0
                // GCM-SIV accepts the call and keeps its length; it would read past a shorter IV.
                || EVP_CIPHER_CTX_get_iv_length(context) != request.iv.size())) {
            ERR_clear_error();
            throwError(ivLengthRefusal(mode, ivLength, request.iv.size()));
        }
    }

    // OpenSSL wraps nothing into nothing and unwraps nothing as if it were authentic.
    if (mode == EVP_CIPH_WRAP_MODE && request.data.isEmpty()) {
        throwError(encrypt ? QStringLiteral("Key wrap needs data: there is nothing to wrap")
                           : QStringLiteral("Key unwrap needs data: an empty value is not authentic"));
    }

    if (aead && !encrypt) {
        if (request.tag.isEmpty())
            throwError(QStringLiteral("AEAD decryption needs the authentication tag"));
        // The exact size also protects the later control calls, which read tagLength bytes from
        // the tag's buffer.
        if (request.tag.size() != tagLength)
            throwError(QStringLiteral("Tag must be %1 bytes, got %2").arg(tagLength).arg(request.tag.size()));
    }

    // CCM takes its expected tag before the key; OCB takes only the length there, because
    // OpenSSL compares the bytes with the length it expects and starts at 16.
    const bool ccm = mode == EVP_CIPH_CCM_MODE;
    if (ccm || (mode == EVP_CIPH_OCB_MODE && tagLength != 16)) {
        QByteArray expected = request.tag;
        // A null pointer sets the length alone, as needed for CCM encryption and for OCB in both
        // directions. The copy above exists because the control call takes a non-const pointer.
        void *tagBytes = ccm && !encrypt ? expected.data() : nullptr;
        if (EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_SET_TAG, tagLength, tagBytes) <= 0)
            throwOpenSslError(QStringLiteral("Invalid tag length %1").arg(tagLength));
    }

    // The null cipher keeps the one chosen in the first call, and a null IV leaves key wrap on its
    // standard initial value.
    if (EVP_CipherInit_ex2(context, nullptr, bytesOf(request.key),
                           request.iv.isEmpty() ? nullptr : bytesOf(request.iv), enc, nullptr)
        != 1)
        throwOpenSslError(QStringLiteral("Cannot set key / IV"));
    // With padding, 20 bytes under AES-CBC become 32; without it, the final step fails because 20
    // is not a multiple of 16.
    EVP_CIPHER_CTX_set_padding(context, request.padding ? 1 : 0);

    // Data and AAD are each fed separately, so the larger of the two decides. The check also keeps
    // the CCM length below within int.
    if (takesOnePiece(cipher.get()) && std::max(request.data.size(), request.aad.size()) > pieceSize) {
        throwError(
            QStringLiteral("This cipher takes at most %1 bytes of data or AAD at once").arg(pieceSize));
    }

    int ignored = 0;
    // CCM authenticates the message length ahead of everything else, so the total must be
    // announced before AAD or data. An update with both pointers null does that.
    if (ccm
        && EVP_CipherUpdate(context, nullptr, &ignored, nullptr, static_cast<int>(request.data.size())) != 1)
        throwOpenSslError(QStringLiteral("Cannot set CCM message length"));

    if (!request.aad.isEmpty()) {
        if (!aead)
            throwError(QStringLiteral("AAD is only supported by AEAD ciphers"));
        // AAD must precede the data, and a null output marks it as such. It gets its own counter
        // because OpenSSL may report AAD bytes as produced, which would shift the ciphertext's
        // offset in the buffer.
        qsizetype none = 0;
        if (!feedCipher(context, nullptr, none, request.aad, pieceSize))
            throwOpenSslError(QStringLiteral("Cannot process AAD"));
    }

    // CCM already has its tag. The others get it before the data, so it is in place for modes that
    // process the whole message in one update.
    if (aead && !encrypt && !ccm) {
        QByteArray expected = request.tag;
        if (EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_SET_TAG, tagLength, expected.data()) <= 0)
            throwOpenSslError(QStringLiteral("Invalid tag"));
    }

    // Every byte of the buffer is written before it is read; no need to clear it first.
    QByteArray output(request.data.size() + EVP_CIPHER_get_block_size(cipher.get()) + 64, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    qsizetype written = 0;
    if (!feedCipher(context, out, written, request.data, pieceSize)) {
        throwOpenSslError(encrypt ? QStringLiteral("Encryption failed")
                                  : QStringLiteral("Decryption failed (wrong key, IV or tag)"));
    }
    // CCM decryption has verified the tag in its update and takes no final step. For modes like
    // GCM this step makes the comparison, so the plaintext written so far must not be returned
    // before it succeeds.
    if (!(ccm && !encrypt)) {
        int finished = 0;
        if (EVP_CipherFinal_ex(context, out + written, &finished) != 1) {
            throwOpenSslError(
                encrypt ? QStringLiteral(
                              "Encryption failed (data not a multiple of the block size without padding?)")
                        : QStringLiteral("Decryption failed (wrong key, IV, tag or padding)"));
        }
        written += finished;
    }
    // Cuts off the spare room: 20 bytes under AES-CBC had 20 + 16 + 64 = 100 bytes and, when
    // padded, fill 32.
    output.resize(written);

    CipherOutcome outcome;
    outcome.data = std::move(output);
    // The tag covers the whole message, so it can be read only after the final step.
    if (encrypt && aead) {
        outcome.tag = QByteArray(tagLength, Qt::Uninitialized);
        if (EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_GET_TAG, tagLength, outcome.tag.data()) <= 0)
            throwOpenSslError(QStringLiteral("Cannot read authentication tag"));
    }
    return outcome;
}

QList<CipherFamily> cipherFamilies()
{
    const QStringList names = cipherNames();
    QList<CipherFamily> families;
    // Iterates by value, so the names are appended to a copy and the shared static table keeps its
    // empty lists.
    for (CipherFamily family : familyTable()) {
        for (const QString &name : names) {
            // Leaves out combined ciphers such as AES-128-CBC-HMAC-SHA1, which are built for TLS
            // records and do not work as general ciphers.
            if (name.contains(QLatin1String("-HMAC-")))
                continue;
            const bool matches
                = std::any_of(family.prefixes.cbegin(), family.prefixes.cend(), [&](const QString &prefix) {
                      return name.startsWith(prefix, Qt::CaseInsensitive);
                  });
            if (matches)
                family.ciphers.append(name);
        }
        // A family without ciphers is dropped, so no element is registered with an empty cipher
        // choice.
        if (!family.ciphers.isEmpty())
            families.append(family);
    }
    return families;
}

void registerCiphers(graph::ModelRegistry &registry)
{
    for (const CipherFamily &family : cipherFamilies()) {
        const QString category = QStringLiteral("Symmetric Ciphers/") + family.name;
        // Gives names such as "AES Encrypt" and "Legacy Cipher Decrypt"; the category keeps the
        // plain family name.
        const QString stem
            = family.name == QLatin1String("Legacy") ? QStringLiteral("Legacy Cipher") : family.name;
        for (const bool encrypt : {true, false}) {
            CryptoNodeSpec spec;
            spec.name = stem + (encrypt ? QStringLiteral(" Encrypt") : QStringLiteral(" Decrypt"));
            spec.inputs = {encrypt ? QStringLiteral("Plaintext") : QStringLiteral("Ciphertext"),
                           QStringLiteral("Key"), QStringLiteral("IV?"), QStringLiteral("AAD?")};
            if (encrypt)
                spec.outputs = {QStringLiteral("Ciphertext"), QStringLiteral("Tag")};
            else {
                // Appended last so that data, key, IV and AAD keep the same indices in both
                // directions.
                spec.inputs << QStringLiteral("Tag?");
                spec.outputs = {QStringLiteral("Plaintext")};
            }
            // Copies the list and the default into the hook, since family belongs to a temporary
            // list that ends with the loop.
            spec.setup = [ciphers = family.ciphers, defaultCipher = family.defaultCipher](
                             CryptoModel &model) { addCipherParameters(model, ciphers, defaultCipher); };
            spec.compute = [encrypt](CryptoModel &model, const CryptoInputs &inputs) {
                return runCipher(model, inputs, encrypt);
            };
            spec.summary = cipherSummary;
            spec.bounds = boundTagLength;
            add(registry, category, spec, [encrypt](CryptoModel &model, CodeWriter &writer) {
                writeCipherCode(model, writer, encrypt);
            });
        }
    }
}
