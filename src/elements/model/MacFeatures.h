#pragma once

#include <QString>

// What one MAC element knows of its MAC, learned once from the MAC's settable parameters.
struct MacFeatures
{
    QString name; // the OpenSSL MAC name ("HMAC", "CMAC", "GMAC", "KMAC-128", ...)
    bool usesDigest = false;
    bool usesCipher = false;
    int ivInput = -1; // index of the optional "IV?" input; -1 when the MAC takes no IV
    int customInput = -1;
    bool hasSize = false;
};
