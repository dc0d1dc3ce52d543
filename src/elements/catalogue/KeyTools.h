#pragma once

#include "PublicKey.h"
#include "graph/ModelRegistry.h"

#include <QList>
#include <QString>
#include <QStringList>

// The key types whose bare bytes Raw to Key and Private Key read, cut to what the
// providers manage; built once, on first use, after loadProviders().
const QList<KeyVariant> &rawKeyTypes();
QStringList rawKeyTypeLabels();
// The entry whose label matches exactly, or nullptr.
const KeyVariant *findRawKeyType(const QString &label);

// Key tools, PKCS #12 and the Private Key source, in the catalogue's order.
void registerKeyTools(graph::ModelRegistry &registry);

// Registered by registerKeyTools at their places in its order.
void addPkcs12Export(graph::ModelRegistry &registry);
void addPkcs12Import(graph::ModelRegistry &registry);
void addPrivateKeySource(graph::ModelRegistry &registry);

// PKCS #12 import refuses a key derivation that asks for more iterations than this (for
// scrypt: N × r × p) before running it: the element re-imports on every keystroke of the
// password. The bound on a whole file is in Pkcs12Reader.h.
inline constexpr long pkcs12IterationLimit = 1000000;
