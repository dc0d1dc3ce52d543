#pragma once

#include <QJsonObject>
#include <QString>

// The documentation of one port with the element's current options.
struct PortDoc
{
    PortDoc() = default;
    // A size note left empty becomes "%1 bytes" when the byte count is positive.
    PortDoc(const QString &text, int bytes = 0, const QString &sizeText = QString());

    QString text; // empty when nothing is known about the port
    int bytes = 0; // the exact length needed; 0 for none
    int minBytes = 0; // the shortest length that works or is sound; 0 for none
    int maxBytes = 0; // the longest length accepted; 0 for none
    QString sizeText; // short size or format note
    bool unused = false; // ignored with the current options; the text then begins "Not used:"
    bool required = false; // needed although declared optional
};

// Element type name, registered category path, saved options and the port's label.
PortDoc inputPortDoc(const QString &name, const QString &categoryPath, const QJsonObject &options,
                     const QString &portName);
PortDoc outputPortDoc(const QString &name, const QString &categoryPath, const QJsonObject &options,
                      const QString &portName);
// An output's explanation without the key-format sentence.
PortDoc outputPortText(const QString &name, const QString &categoryPath, const QJsonObject &options,
                       const QString &portName);
// "raw bytes", "PKCS#8 DER", "SPKI DER", "PEM" or "" for outputs that carry no key material.
QString outputKeyFormat(const QString &name, const QString &categoryPath, const QString &portName);

// Whether the option with this key matters with the element's other options: padding only
// for the block modes that pad, a tag length only for AEAD ciphers, the OAEP digest only
// with OAEP, HKDF's length not in EXTRACT_ONLY mode.
bool optionApplies(const QString &name, const QString &categoryPath, const QJsonObject &options,
                   const QString &key);
