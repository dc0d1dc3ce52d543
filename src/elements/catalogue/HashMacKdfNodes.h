#pragma once

#include "elements/model/OptionBounds.h"
#include "graph/ModelRegistry.h"

#include <QString>

// One hash element per provided digest, under "Hash/" + digestFamily(name).
void registerDigests(graph::ModelRegistry &registry);
// One MAC element per provided MAC, shaped by the parameters it accepts.
void registerMacs(graph::ModelRegistry &registry);
// PBKDF2, HKDF, scrypt and Argon2, each when the providers offer it.
void registerKdfs(graph::ModelRegistry &registry);

// The palette sub-category of a digest name ("SHA-1 & SHA-2", "SHA-3 & Keccak", "BLAKE2", "SM3", "Legacy").
QString digestFamily(const QString &name);
