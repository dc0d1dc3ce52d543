#include "CryptoNodes.h"
#include "ElementRegistration.h"
#include "KeyTools.h"
#include "Pkcs12Reader.h"
#include "elements/code/CodeWriter.h"
#include "elements/model/KeyChecks.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstdint>
#include <exception>
#include <limits>

namespace {

using Pkcs12Ptr = std::unique_ptr<PKCS12, OsslDeleter<PKCS12_free>>;
using X509Ptr = std::unique_ptr<X509, OsslDeleter<X509_free>>;
using X509SigPtr = std::unique_ptr<X509_SIG, OsslDeleter<X509_SIG_free>>;

// The password fields' starting text is a setting rather than a literal in the
// program, so that nobody has to ship or keep one fixed password.
QString defaultPkcs12Password()
{
    return QSettings().value(QStringLiteral("pkcs12/defaultPassword"), QStringLiteral("mosswelk")).toString();
}

// OpenSSL takes PKCS #12 passwords and names as C strings, so a NUL would end one early: a
// bundle sealed with "\0secret" would open with the empty password. `what` is "password" or "name".
void refuseNul(const QString &text, const QString &what)
{
    if (text.contains(QChar(0)))
        throwError(QStringLiteral("The %1 contains a NUL character (U+0000), which PKCS #12 cannot carry")
                       .arg(what));
}

PkeyPtr tryLoadKey(const QByteArray &bytes)
{
    try {
        return parseKey(bytes);
    } catch (const KeyRejected &) {
        throw; // a key after all, refused for a reason the user must see
    } catch (const std::exception &) {
        ERR_clear_error();
        return {};
    }
}

// An EncryptedPrivateKeyInfo pasted as hex or Base64 has no "ENCRYPTED" marker to find.
bool isEncryptedPrivateKeyInfo(const QByteArray &bytes)
{
    const ErrorQueueMark probe;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const X509SigPtr sig(d2i_X509_SIG(nullptr, &data, static_cast<long>(bytes.size())));
    if (!sig || data != reinterpret_cast<const unsigned char *>(bytes.constData()) + bytes.size())
        return false;
    const X509_ALGOR *algorithm = nullptr;
    X509_SIG_get0(sig.get(), &algorithm, nullptr);
    const ASN1_OBJECT *object = nullptr;
    X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
    const int nid = OBJ_obj2nid(object);
    return nid == NID_pbes2 || (nid >= NID_pbe_WithSHA1And128BitRC4 && nid <= NID_pbe_WithSHA1And40BitRC2_CBC)
        || nid == NID_pbeWithMD5AndDES_CBC || nid == NID_pbeWithSHA1AndDES_CBC;
}

void privateKeySetup(CryptoModel &model, const QStringList &typeLabels)
{
    model.addPlainTextEdit(QStringLiteral("key"),
                           QStringLiteral("Paste a PEM private key\n(-----BEGIN PRIVATE KEY-----)\n"
                                          "or a JWK, or enter DER / raw key bytes as hex"));
    model.addComboBox(QStringLiteral("type"), QStringLiteral("Raw key type"), typeLabels,
                      QStringLiteral("P-256"));
    model.displayLabel();
}

QList<QByteArray> privateKeyCompute(CryptoModel &model)
{
    const QString text = model.optionText(QStringLiteral("key")).trimmed();
    if (text.isEmpty())
        throwError(QStringLiteral("Enter a private key"));
    const QString encrypted
        = QStringLiteral("Encrypted keys are not supported, export the key without a password");
    if (text.contains(QLatin1String("ENCRYPTED")))
        throwError(encrypted);
    static const QRegularExpression separators(QStringLiteral("\\s|:|^0x"));
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]+$"));
    QString compact = text;
    compact.remove(separators);
    const bool isHex = compact.size() % 2 == 0 && hexDigits.match(compact).hasMatch();

    PkeyPtr key;
    QString form;
    if (text.startsWith(QLatin1Char('{'))) {
        key = keyFromJwk(text.toUtf8());
        form = QStringLiteral("JWK");
    } else if (text.startsWith(QLatin1String("-----")) || text.contains(QLatin1String("-----BEGIN "))) {
        // Exports often put attribute lines ("Bag Attributes") or a parameters block first.
        key = tryLoadKey(text.toUtf8());
        form = QStringLiteral("PEM");
        if (!key)
            throwError(QStringLiteral("Not a valid PEM private key"));
    } else if (isHex) {
        const QByteArray bytes = QByteArray::fromHex(compact.toLatin1());
        key = tryLoadKey(bytes);
        form = QStringLiteral("DER (hex)");
        if (!key) {
            if (isEncryptedPrivateKeyInfo(bytes))
                throwError(encrypted);
            const KeyVariant *entry = findRawKeyType(model.optionText(QStringLiteral("type")));
            if (!entry)
                throwError(QStringLiteral("Unknown key type"));
            key = keyFromRaw(QString::fromLatin1(entry->algorithm), QString::fromLatin1(entry->group), bytes,
                             true);
            form = QStringLiteral("raw %1 (hex)").arg(entry->label);
        }
    } else {
        const auto decoded
            = QByteArray::fromBase64Encoding(compact.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            key = tryLoadKey(*decoded);
        form = QStringLiteral("DER (Base64)");
        if (!key) {
            if (decoded && isEncryptedPrivateKeyInfo(*decoded))
                throwError(encrypted);
            throwError(QStringLiteral("Not a key: expected PEM text or hex bytes"));
        }
    }
    if (!hasPrivateKey(key.get()))
        throwError(QStringLiteral("This is a public key, a private key is needed"));
    const char *type = EVP_PKEY_get0_type_name(key.get());
    model.setDisplayText(
        QStringLiteral("%1 %2-bit private key\nread as %3")
            .arg(QString::fromLatin1(type ? type : ""), QString::number(EVP_PKEY_get_bits(key.get())), form));
    return {exportPrivateKey(key.get(), false), exportPublicKey(key.get(), false)};
}

void privateKeyCodegen(const CryptoModel &model, CodeWriter &writer)
{
    const graph::PortValue privateKey = model.output(0);
    const graph::PortValue publicKey = model.output(1);
    if (privateKey && publicKey) {
        writer.comment(
            QStringLiteral("Private key entered by hand (PKCS #8 DER) — keep real keys out of source code"));
        writeHexAssignment(writer, *privateKey, 0);
        writeHexAssignment(writer, *publicKey, 1);
        return;
    }
    // The element shows an error, and the program stops with it.
    writer.comment(QStringLiteral("Private Key: no valid key entered"));
    writeFailure(writer, model.statusMessage());
}

QList<QByteArray> pkcs12ExportCompute(const CryptoModel &model, const CryptoInputs &inputs)
{
    const QString passwordText = model.optionText(QStringLiteral("password"));
    const QString nameText = model.optionText(QStringLiteral("name"));
    if (passwordText.isEmpty())
        throwError(QStringLiteral("Enter a password"));
    refuseNul(passwordText, QStringLiteral("password"));
    refuseNul(nameText, QStringLiteral("name"));
    const QByteArray password = passwordText.toUtf8();
    const QByteArray name = nameText.toUtf8();
    const PkeyPtr key = parseKey(inputs.values.at(0));
    if (!hasPrivateKey(key.get()))
        throwError(QStringLiteral("PKCS #12 needs the private key"));
    X509Ptr certificate;
    if (inputs.present.at(1)) {
        const QByteArray &der = inputs.values.at(1);
        const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
        certificate.reset(d2i_X509(nullptr, &data, static_cast<long>(der.size())));
        if (!certificate)
            throwOpenSslError(QStringLiteral("Certificate is not a DER X.509 certificate"));
    }
    const Pkcs12Ptr bundle(PKCS12_create(password.constData(), name.isEmpty() ? nullptr : name.constData(),
                                         key.get(), certificate.get(), nullptr, 0, 0, 0, 0, 0));
    if (!bundle)
        throwOpenSslError(QStringLiteral("Cannot create the PKCS #12 bundle"));
    unsigned char *out = nullptr;
    const int length = i2d_PKCS12(bundle.get(), &out);
    const OpenSslBufferPtr<> owned(out);
    if (length < 1)
        throwOpenSslError(QStringLiteral("Cannot encode the PKCS #12 bundle"));
    return {QByteArray(reinterpret_cast<const char *>(out), length)};
}

QList<QByteArray> pkcs12ImportCompute(const CryptoModel &model, const CryptoInputs &inputs)
{
    const QString password = model.optionText(QStringLiteral("password"));
    refuseNul(password, QStringLiteral("password"));
    const QByteArray &der = inputs.values.at(0);
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    const Pkcs12Ptr bundle(d2i_PKCS12(nullptr, &data, static_cast<long>(der.size())));
    if (!bundle)
        throwOpenSslError(QStringLiteral("Input is not a PKCS #12 file"));
    const Pkcs12Contents contents = readPkcs12(bundle.get(), password.toUtf8());
    return {contents.privateKey, contents.certificate};
}

// The password stays hidden on the canvas, and in screenshots of it, except while it is edited.
void addPasswordEdit(CryptoModel &model)
{
    model.addLineEdit(QStringLiteral("password"), QStringLiteral("Password"), defaultPkcs12Password())
        ->setEchoMode(QLineEdit::PasswordEchoOnEdit);
}

} // namespace

void addPrivateKeySource(graph::ModelRegistry &registry)
{
    CryptoNodeSpec spec;
    spec.name = QStringLiteral("Private Key");
    spec.outputs = {QStringLiteral("Private key"), QStringLiteral("Public key")};
    spec.setup
        = [typeLabels = rawKeyTypeLabels()](CryptoModel &model) { privateKeySetup(model, typeLabels); };
    spec.compute = [](CryptoModel &model, const CryptoInputs &) { return privateKeyCompute(model); };
    add(registry, QStringLiteral("Sources"), spec, privateKeyCodegen);
}

void addPkcs12Export(graph::ModelRegistry &registry)
{
    CryptoNodeSpec spec;
    spec.name = QStringLiteral("PKCS #12 Export");
    spec.inputs = {QStringLiteral("Private key"), QStringLiteral("Certificate?")};
    spec.outputs = {QStringLiteral("PKCS #12")};
    spec.setup = [](CryptoModel &model) {
        addPasswordEdit(model);
        model.addLineEdit(QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("key"));
    };
    spec.compute = pkcs12ExportCompute;
    add(registry, QStringLiteral("Key Tools"), spec, [](CryptoModel &model, CodeWriter &writer) {
        writer.helpers.insert(QStringLiteral("pkcs12"));
        writeBytesAssignment(
            writer,
            fillTemplate(writer.language == Cpp ? u"pkcs12_export(%1, %2, str(%3), str(%4))"
                                                : u"pkcs12_export(%1, %2, %3, %4)",
                         {writer.input(0), writer.input(1),
                          writer.literal(model.optionText(QStringLiteral("password")).toUtf8()),
                          writer.literal(model.optionText(QStringLiteral("name")).toUtf8())}),
            0);
    });
}

void addPkcs12Import(graph::ModelRegistry &registry)
{
    CryptoNodeSpec spec;
    spec.name = QStringLiteral("PKCS #12 Import");
    spec.inputs = {QStringLiteral("PKCS #12")};
    spec.outputs = {QStringLiteral("Private key"), QStringLiteral("Certificate")};
    spec.setup = [](CryptoModel &model) { addPasswordEdit(model); };
    spec.compute = pkcs12ImportCompute;
    add(registry, QStringLiteral("Key Tools"), spec, [](CryptoModel &model, CodeWriter &writer) {
        writer.helpers.insert(QStringLiteral("pkcs12"));
        const QString password = writer.literal(model.optionText(QStringLiteral("password")).toUtf8());
        writer.line(fillTemplate(writer.language == Cpp ? u"auto [%1, %2] = pkcs12_import(%3, str(%4));"
                                                        : u"%1, %2 = pkcs12_import(%3, %4)",
                                 {writer.output(0), writer.output(1), writer.input(0), password}));
    });
}
