#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>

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
