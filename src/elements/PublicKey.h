#pragma once

#include "CryptoModel.h"
#include "OpenSslHelpers.h"
#include "app/Constants.h"
#include "graph/ModelRegistry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>

struct CodeWriter;

// One key parameter set the user can choose.
struct KeyVariant
{
    QString label; // shown in "Type" and kept as the key pair's stateTag
    QByteArray algorithm; // OpenSSL key type ("RSA", "EC", "ML-KEM-768")
    QByteArray group; // key-generation parameter "group"; empty: not given
    std::size_t bits = 0; // key-generation parameter "bits"; 0: not given
};

// One public-key family: where its elements sit, how they are named, which key types its
// inputs accept and which variants can be generated.
struct Technology
{
    QString category;
    QString scheme; // prefix of the Sign/Verify and Encrypt/Decrypt type names
    QString keyName; // prefix of "<keyName> Key Pair"; named in key type errors
    QStringList keyTypes; // accepted on key inputs, in the order tried
    QList<KeyVariant> variants; // already cut to the available ones
    QString defaultVariant;
};

// How a signing family is parameterised.
struct SignatureStyle
{
    int digestMode = 0; // 1: a "Digest" choice is offered and passed to OpenSSL
    QString defaultDigest;
    bool offersPadding = false; // "Padding": PKCS#1 v1.5 or PSS
};

// The nine technologies in registration order (RSA, ECDSA & ECDH, EdDSA, X25519 & X448,
// SM2, Diffie-Hellman, ML-KEM, ML-DSA, SLH-DSA), variants cut to what the providers
// manage; built once, on first use, after loadProviders().
const QList<Technology> &publicKeyTechnologies();
// The technology whose keyName matches, or nullptr.
const Technology *findTechnology(const QString &keyName);

// The variants whose key type the providers can manage, in order.
QList<KeyVariant> filterAvailableVariants(const QList<KeyVariant> &variants);

// A new private key of the variant as PKCS #8 PrivateKeyInfo DER.
QByteArray generateKeyPair(const KeyVariant &variant);

// While one exists on this thread, a key pair element skips the key generation of its very
// first evaluation (the one its constructor runs), because a saved key is about to be restored
// into it; later evaluations generate as usual. Code that builds elements from a project
// (opening a file, undo and redo) holds one around the load, so restored key pairs generate
// nothing.
class KeyGenerationDeferral
{
public:
    KeyGenerationDeferral();
    ~KeyGenerationDeferral();
    KeyGenerationDeferral(const KeyGenerationDeferral &) = delete;
    KeyGenerationDeferral &operator=(const KeyGenerationDeferral &) = delete;
    static bool active();
};

// Parses a key input and checks it is one of the types; fails with the parser's message
// or "Expected a %1 key, got %2" (name, OpenSSL's type name).
PkeyPtr requireKeyType(const QByteArray &bytes, const QStringList &types, const QString &name);

// requireKeyType for operations other than signing: an RSA-PSS key is restricted to
// signing and OpenSSL refuses it for everything else, so it is turned away here with a
// message that says why ("RSA-PSS keys can only sign; use a plain RSA key for %1").
PkeyPtr requireUnrestrictedKey(const QByteArray &bytes, const Technology &technology, const QString &use);

// An operation context for the key; fails with "Cannot use this key".
PkeyCtxPtr newPkeyContext(EVP_PKEY *key);

// Python: "from cryptography.hazmat.primitives.asymmetric import <module>".
void addAsymmetricImport(CodeWriter &writer, const QString &module);

// The element registrars of the public-key families.
void addKeyPair(graph::ModelRegistry &registry, const Technology &technology);
void addSignVerify(graph::ModelRegistry &registry, const Technology &technology, const SignatureStyle &style);
void addKeyAgreement(graph::ModelRegistry &registry, const Technology &technology, const QString &name);
// Encapsulation ("RSASVE", "DHKEM", or nullptr for none) and public-key encryption.
void addKem(graph::ModelRegistry &registry, const Technology &technology, const QString &name,
            const char *operation);
void addPublicKeyEncryption(graph::ModelRegistry &registry, const Technology &technology, bool rsaPadding);

// The catalogue's public-key families, called in this order.
void registerRsa(graph::ModelRegistry &registry);
void registerEcc(graph::ModelRegistry &registry);
void registerDh(graph::ModelRegistry &registry);
void registerPostQuantum(graph::ModelRegistry &registry);
