#pragma once

class CryptoModel;
struct CodeWriter;
struct MacFeatures;

// All Python statements of a MAC element, ending in the assignment of its output, from its
// options "digest", "cipher" and "size": the standard library's hmac and keyed BLAKE2, the
// package's CMAC, AES-GCM and Poly1305, or the unsupported statement. ivInput is the index of
// the element's "IV?" input, -1 when it has none.
void writePythonMac(const CryptoModel &model, CodeWriter &writer, const MacFeatures &features, int ivInput);
