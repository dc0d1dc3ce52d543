#pragma once

#include "graph/ModelRegistry.h"

#include <QString>

// One hash element per provided digest, under "Hash/" + digestFamily(name).
void registerDigests(graph::ModelRegistry &registry);
// One MAC element per provided MAC, shaped by the parameters it accepts.
void registerMacs(graph::ModelRegistry &registry);
// PBKDF2, HKDF, scrypt and Argon2, each when the providers offer it.
void registerKdfs(graph::ModelRegistry &registry);

// Bounds on the work of one derivation, so that opening a project with the largest values
// the options allow takes seconds rather than hours; each is a few seconds on a desktop
// machine with the slowest digest or the largest memory. A derivation above its bound is
// refused with a message naming it, and the spin boxes say it in their tool tips.
inline constexpr qint64 pbkdf2WorkLimit = 4000000; // iterations × output blocks of the digest's size
inline constexpr qint64 scryptWorkLimit = 4194304; // N × r × p (2^22)
inline constexpr qint64 argon2WorkLimit = 2097152; // memory in KiB × iterations (2 GiB in one pass)

// The palette sub-category of a digest name ("SHA-1 & SHA-2", "SHA-3 & Keccak", "BLAKE2", "SM3", "Legacy").
QString digestFamily(const QString &name);
