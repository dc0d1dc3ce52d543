#pragma once

// Keys of every family the catalogue meets, each in the forms a user brings it in: PKCS #8 and
// SubjectPublicKeyInfo in DER and PEM, the type-specific structures, PEM after attribute lines,
// blank lines or a parameters block and indented, encrypted PEM, JSON Web Keys, raw bytes, and
// PKCS #12 bundles as OpenSSL writes them by default, in the legacy way and without a MAC. Some
// are unsound on purpose: parts that do not belong together.

#include <QByteArray>
#include <QList>
#include <QString>

struct KeyForm
{
    QString name; // "PKCS #8 DER", "indented PEM", ...
    QByteArray bytes;
    bool text = false; // PEM or JSON: may go into a Text Source or a Private Key field
};

struct PoolKey
{
    QString label; // for messages: "RSA 2048 #1", "EC P-256 with compressed point"
    QString type; // OpenSSL's type name: "RSA", "EC", "ED25519", "DHX", "ML-KEM-768", ...
    QList<KeyForm> privateForms; // empty for a public key alone
    QList<KeyForm> publicForms;
    QString rawType; // the Private Key and Raw to Key "type" item of its raw form; "" for none
    QByteArray rawPrivate;
    QByteArray rawPublic; // uncompressed point for EC
};

struct Pkcs12Bundle
{
    QString label;
    QByteArray der;
    QString password;
};

class KeyPool
{
public:
    // Generates the keys; once per test run, as it takes a few seconds.
    KeyPool();

    const QList<PoolKey> &keys() const { return all; }
    const QList<Pkcs12Bundle> &bundles() const { return pkcs12; }
    // DER X.509 certificates, each of one of the pool's keys, and one of no key of the pool.
    const QList<QByteArray> &certificates() const { return certs; }

private:
    QList<PoolKey> all;
    QList<Pkcs12Bundle> pkcs12;
    QList<QByteArray> certs;
};
