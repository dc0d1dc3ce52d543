#pragma once

#include <QStringView>

// The C++ and Python texts of one helper-library entry; either may be empty. Each text is
// whole lines ending with one line feed.
struct HelperText
{
    const char *cpp = "";
    const char *python = "";
};

// Data handling, hashing, symmetric ciphers, MACs, KDFs and "unsupported".
HelperText dataHelperText(QStringView key);
// Keys and the public-key operations.
HelperText keyHelperText(QStringView key);
// Raw, JWK, PEM and other key forms and PKCS #12.
HelperText keyFormatHelperText(QStringView key);
