#pragma once

#include "elements/model/CryptoModel.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/PublicKeyRecords.h"
#include "graph/ModelRegistry.h"
#include "theme/Constants.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>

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

// Parses a key input and checks it is one of the types; fails with the parser's message
// or "Expected a %1 key, got %2" (name, OpenSSL's type name).
PkeyPtr requireKeyType(const QByteArray &bytes, const QStringList &types, const QString &name);

// requireKeyType for operations other than signing: an RSA-PSS key is restricted to
// signing and OpenSSL refuses it for everything else, so it is turned away here with a
// message that says why ("RSA-PSS keys can only sign; use a plain RSA key for %1").
PkeyPtr requireUnrestrictedKey(const QByteArray &bytes, const Technology &technology, const QString &use);

// An operation context for the key; fails with "Cannot use this key".
PkeyCtxPtr newPkeyContext(EVP_PKEY *key);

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
