#pragma once

#include <QLatin1StringView>
#include <QStringView>

#include <algorithm>
#include <iterator>

// The C++ and Python texts of one helper-library entry; either may be empty. Each text is
// whole lines ending with one line feed.
struct HelperText
{
    const char *cpp = "";
    const char *python = "";
};

struct HelperEntry
{
    const char *key;
    HelperText text;
};

// The texts of the entry with that key in a table; empty texts when it has none.
template<std::size_t N> HelperText findHelperText(const HelperEntry (&entries)[N], QStringView key)
{
    const auto it = std::find_if(std::begin(entries), std::end(entries), [key](const HelperEntry &entry) {
        return QLatin1StringView(entry.key) == key;
    });
    return it == std::end(entries) ? HelperText() : it->text;
}

// Data handling, hashing, symmetric ciphers, MACs, KDFs and "unsupported".
HelperText dataHelperText(QStringView key);
// Reading keys as the elements do.
HelperText keyReadingHelperText(QStringView key);
// Key generation and the public-key operations.
HelperText keyHelperText(QStringView key);
// Raw, JWK, PEM and other key forms.
HelperText keyFormatHelperText(QStringView key);
// PKCS #12 bundles.
HelperText pkcs12HelperText(QStringView key);
