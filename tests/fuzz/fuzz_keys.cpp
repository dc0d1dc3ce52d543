// Fuzz target: bytes handed to every key reader (DER or PEM, JWK, PKCS #12 with the default
// password, raw P-256 and Ed25519 keys). Each must end with a key or an element error,
// never hang, and leave OpenSSL's error queue empty.

#include "FuzzTarget.h"

#include "elements/catalogue/Pkcs12Reader.h"
#include "elements/model/KeyCodecs.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/ValueSizeLimit.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <cstdlib>
#include <exception>
#include <functional>

namespace {

using Pkcs12Ptr = std::unique_ptr<PKCS12, OsslDeleter<PKCS12_free>>;

void attempt(const std::function<void()> &read)
{
    try {
        read();
    } catch (const std::exception &) { }
    if (ERR_peek_error() != 0)
        std::abort(); // every reader drains what it left in the queue
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    loadProviders();
    // A hundredth of each work bound keeps one input well under a second; the bounds
    // themselves are still met, and are what is being exercised.
    setWorkShare(fuzzWorkShare);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    attempt([&] { parseKey(bytes); });
    attempt([&] { keyFromJwk(bytes); });
    attempt([&] {
        const auto *cursor = data;
        const Pkcs12Ptr bundle(d2i_PKCS12(nullptr, &cursor, static_cast<long>(size)));
        ERR_clear_error();
        if (bundle)
            readPkcs12(bundle.get(), QByteArrayLiteral("mosswelk"));
    });
    attempt([&] { keyFromRaw(QStringLiteral("EC"), QStringLiteral("P-256"), bytes, true); });
    attempt([&] { keyFromRaw(QStringLiteral("ED25519"), QString(), bytes, false); });
    return 0;
}
