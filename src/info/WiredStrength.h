#pragma once

#include "ElementDoc.h"

// Weighs what arrives on the element's wires against the strength table: keys and input keys by
// their strength, salts, GCM and GMAC IVs by their length, and a key typed as text as a password.
// Values the element refuses (a CCM nonce out of its range, a short Argon2 salt, a tag of another
// length than the one a decryption expects) leave the record unrated with the reason.
void rateWiredInputs(ElementDoc &doc, const QString &name, const QString &categoryPath,
                     const QJsonObject &options, const WiredInputs &wired);

// Leaves the record unrated: the element fails for the reason, so nothing about it can be relied on.
void withholdRating(ElementDoc &doc, const QString &reason);

// A nonce or IV that repeats on every run because it comes from a fixed source breaks the modes
// whose security rests on its never repeating: a warning for its card, or "" when none applies.
QString constantNonceWarning(const QString &name, const QString &categoryPath, const QJsonObject &options,
                             const QString &portName, const WiredInput &input);
