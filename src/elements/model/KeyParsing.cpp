// parseKey: turning untrusted bytes into a key, with the checks that keep a hostile input
// from costing minutes or passing for a key it is not.

#include "KeyChecks.h"
#include "KeyCodecs.h"

#include <QCryptographicHash>
#include <QList>

#include <openssl/err.h>
#include <openssl/pem.h>

#include <algorithm>

namespace {

const QString notAKey = QStringLiteral("Input is not a valid key (DER or PEM expected)");

// Declines every passphrase request, so an encrypted key never prompts on a terminal.
int noPassphrase(char *, size_t, size_t *, const OSSL_PARAM[], void *)
{
    return 0;
}

PkeyPtr decodeAs(const QByteArray &input, int selection)
{
    EVP_PKEY *decoded = nullptr;
    DecoderCtxPtr context(
        OSSL_DECODER_CTX_new_for_pkey(&decoded, nullptr, nullptr, nullptr, selection, nullptr, nullptr));
    if (!context)
        return {};
    OSSL_DECODER_CTX_set_passphrase_cb(context.get(), noPassphrase, nullptr);
    auto *cursor = reinterpret_cast<const unsigned char *>(input.constData());
    size_t left = static_cast<size_t>(input.size());
    const int decodedOk = OSSL_DECODER_from_data(context.get(), &cursor, &left);
    PkeyPtr key(decoded);
    if (decodedOk != 1)
        return {};
    return key;
}

[[noreturn]] void rejectParameters(const QString &type)
{
    rejectKey(QStringLiteral("The input holds %1 domain parameters, not a key").arg(type));
}

// What one encoded structure holds. A private structure is asked for first, then a public
// one: with no selection, OpenSSL reads a PKCS #1 RSAPublicKey as DH parameters (both are
// two INTEGERs), and the public-key encoder then leaks inside OpenSSL.
struct Decoded
{
    PkeyPtr key;
    bool privateKey = false;
    QString parametersType; // set when the input holds domain parameters and no key
};

Decoded decodeOne(const QByteArray &input, const QByteArray &der)
{
    checkEncodedKeySize(der);
    Decoded result;
    if ((result.key = decodeAs(input, EVP_PKEY_KEYPAIR))) {
        result.privateKey = true;
    } else if (!(result.key = decodeAs(input, EVP_PKEY_PUBLIC_KEY))) {
        if (const PkeyPtr parameters = decodeAs(input, EVP_PKEY_KEY_PARAMETERS))
            result.parametersType = keyTypeName(parameters.get());
    }
    return result;
}

bool isText(const QByteArray &bytes)
{
    return std::none_of(bytes.cbegin(), bytes.cend(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != '\v') || u == 0x7f;
    });
}

struct PemBlock
{
    QByteArray label;
    QByteArray text; // from its BEGIN line to the end of its END line
};

// The whole blocks of a PEM text, in order. A block whose END line is missing is skipped
// at the next BEGIN line, so that it cannot hide a complete block after it.
QList<PemBlock> pemBlocks(const QByteArray &text)
{
    static const QByteArray begin("-----BEGIN ");
    static const QByteArray dashes("-----");
    QList<PemBlock> blocks;
    qsizetype start = text.indexOf(begin);
    while (start >= 0) {
        const qsizetype labelStart = start + begin.size();
        const qsizetype labelEnd = text.indexOf(dashes, labelStart);
        const qsizetype next = text.indexOf(begin, labelStart);
        if (labelEnd < 0)
            break;
        const QByteArray label = text.mid(labelStart, labelEnd - labelStart);
        const QByteArray endLine = "-----END " + label + dashes;
        const qsizetype end = text.indexOf(endLine, labelEnd);
        if (end < 0 || (next >= 0 && next < end)) {
            start = next;
            continue;
        }
        const qsizetype after = end + endLine.size();
        blocks.append({label, text.mid(start, after - start) + '\n'});
        start = text.indexOf(begin, after);
    }
    return blocks;
}

// The DER inside a PEM block; empty when the block does not decode.
QByteArray pemBody(const QByteArray &block)
{
    const BioPtr bio(BIO_new_mem_buf(block.constData(), static_cast<int>(block.size())));
    char *name = nullptr;
    char *header = nullptr;
    unsigned char *data = nullptr;
    long length = 0;
    const int read = bio ? PEM_read_bio(bio.get(), &name, &header, &data, &length) : 0;
    const OpenSslBufferPtr<char> ownedName(name);
    const OpenSslBufferPtr<char> ownedHeader(header);
    const OpenSslBufferPtr<> ownedData(data);
    ERR_clear_error();
    if (read != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(length));
}

// A PEM text may start with attribute lines, a certificate or a parameters block (as
// written by "openssl ecparam -genkey"); each block is tried alone until a key decodes.
Decoded decodePem(const QList<PemBlock> &blocks)
{
    Decoded found;
    for (const PemBlock &block : blocks) {
        Decoded decoded = decodeOne(block.text, pemBody(block.text));
        if (decoded.key)
            return decoded;
        if (found.parametersType.isEmpty())
            found.parametersType = decoded.parametersType;
    }
    return found;
}

// Digests of the encodings whose keys passed their check: elements parse the same key
// again at every evaluation, and checking a large key costs milliseconds.
class CheckedKeys
{
public:
    bool contains(const QByteArray &digest) const { return digests.contains(digest); }
    void insert(const QByteArray &digest)
    {
        digests.append(digest);
        if (digests.size() > 64)
            digests.removeFirst();
    }

private:
    QList<QByteArray> digests;
};

} // namespace

PkeyPtr parseKey(const QByteArray &bytes)
{
    checkEncodedKeyLength(bytes.size());
    const QList<PemBlock> blocks = isText(bytes) ? pemBlocks(bytes) : QList<PemBlock>();
    Decoded decoded = blocks.isEmpty() ? decodeOne(bytes, bytes) : decodePem(blocks);
    if (!decoded.key) {
        if (!decoded.parametersType.isEmpty())
            rejectParameters(decoded.parametersType);
        throwOpenSslError(notAKey);
    }
    ERR_clear_error();
    checkKeySize(decoded.key.get());

    static CheckedKeys checked;
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    if (checked.contains(digest))
        return std::move(decoded.key);
    try {
        checkKeyConsistency(decoded.key.get(), decoded.privateKey);
    } catch (const std::exception &) {
        // DH parameters in DER have the shape of an RSA public key whose e is 2.
        if (!decoded.privateKey && blocks.isEmpty()) {
            if (const PkeyPtr parameters = decodeAs(bytes, EVP_PKEY_KEY_PARAMETERS))
                rejectParameters(keyTypeName(parameters.get()));
            ERR_clear_error();
        }
        throw;
    }
    checked.insert(digest);
    return std::move(decoded.key);
}
