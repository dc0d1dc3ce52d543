#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// How safe an element is to rely on; a higher value is worse.
enum class SecurityRating : int { None = 0, Recommended = 1, UseWithCare = 2, Insecure = 3 };

// What a part of an element's configuration is measured in: each measure has one row in the
// strength table, which says from which value on the part reads Recommended or Use with care.
enum class StrengthMeasure : int {
    Security, // bits of security strength: keys, collision resistance, derived and input keys
    Verification, // bits of security strength of what only verifies signatures made earlier
    Tag, // bits of an authentication tag or MAC
    Nonce, // bits of a GCM or GMAC IV
    Salt, // bits of a password hash's salt
    Iterations, // a PBKDF2 iteration count
    Work, // a password hash's work as a share of the least that the guidance accepts (1: met)
};

struct StrengthRow
{
    StrengthMeasure measure;
    QString name; // what the row measures, for the closing notes and the tests
    double recommended; // from this value on: Recommended
    double useWithCare; // from this value on: Use with care; below it: Insecure
    QString source;
};

// The one table every rated part is held to, in the order of the measures.
const QList<StrengthRow> &strengthTable();
const StrengthRow &strengthRow(StrengthMeasure measure);
SecurityRating strengthLevel(StrengthMeasure measure, double value);

// One part of a configuration: an option (a tag length, an iteration count) or a value on a wire
// (a key, a salt, an IV), with the sentence that names it when it decides the rating.
struct StrengthPart
{
    QString part;
    StrengthMeasure measure = StrengthMeasure::Security;
    double value = 0;
    QString note;
};

// How far the part is from its row's Recommended line: below 1 it falls short.
double strengthShare(const StrengthPart &part);

// The size of a key that reaches an element, as the element reads it.
struct KeyStrength
{
    QString type; // OpenSSL's name of the key type ("RSA", "DH", "EC", ...); empty when unreadable
    int bits = 0; // the modulus, prime or group order size
    int securityBits = 0; // NIST SP 800-57 Part 1 Rev. 5, Table 2
};

// The security strength of an RSA modulus or a finite-field prime of the size: NIST SP 800-56B
// Rev. 2 Appendix D's formula, rounded to a multiple of 8 as it prescribes, and its fixed values
// (2048: 112, 3072: 128, 4096: 152, 6144: 176, 8192: 200) that NIST SP 800-56A Rev. 3 Appendix D
// gives the safe-prime groups too. One function for both, so equal sizes read alike.
int factoringStrength(int bits);
// An elliptic curve of an order of the size: NIST SP 800-57 Part 1 Rev. 5, Table 2 (f = 160-223:
// 80, 224-255: 112, 256-383: 128, 384-511: 192, 512 and more: 256).
int curveStrength(int orderBits);

// What the page knows of a value on one input wire.
struct WiredInput
{
    qsizetype bytes = 0;
    bool typedText = false; // straight from a Text Source: a password, not a key
    bool constant = false; // straight from a Hex Source or Text Source: the same on every run
    KeyStrength key; // the key it holds, for the public-key inputs; empty otherwise
};
// The inputs that hold a value, by port label in lower case.
using WiredInputs = QHash<QString, WiredInput>;
