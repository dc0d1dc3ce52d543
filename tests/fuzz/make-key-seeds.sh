#!/usr/bin/env bash
# Writes the seeds of the key corpus that reach the readers' encrypted, legacy and unusual
# paths, from the P-256 seed and a new Ed25519 key, with the openssl command line:
#     bash -c 'source scripts/toolchain.sh; in_toolchain tests/fuzz/make-key-seeds.sh'
# Passwords are the app's default PKCS #12 password, so that the fuzzer gets past the MAC.
# The files differ from run to run (salts, IVs, the new key); the forms are what matters.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/corpus/keys"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pass=pass:mosswelk
base=ec-p256.pem

# Encrypted PKCS #8: PEM under PBKDF2 with AES, DER under scrypt (small N, within the fuzz
# targets' work share) and under the old PBE-SHA1-3DES.
openssl pkcs8 -topk8 -in "$base" -v2 aes-256-cbc -v2prf hmacWithSHA256 -passout "$pass" \
    -out ec-p256.p8-pbkdf2-aes.pem
openssl pkcs8 -topk8 -in "$base" -scrypt -scrypt_N 1024 -scrypt_r 8 -scrypt_p 1 -passout "$pass" \
    -outform DER -out ec-p256.p8-scrypt.der
openssl pkcs8 -topk8 -in "$base" -v1 PBE-SHA1-3DES -passout "$pass" -outform DER \
    -out ec-p256.p8-pbe-sha1-3des.der

# Traditional ("BEGIN EC PRIVATE KEY", Proc-Type and DEK-Info) encrypted PEM.
openssl ec -in "$base" -aes128 -passout "$pass" -out ec-p256.traditional-aes.pem 2>/dev/null
openssl ec -in "$base" -des3 -passout "$pass" -out ec-p256.traditional-3des.pem 2>/dev/null

# A bundle with a certificate, read back as PEM with its bag attributes; and junk before,
# between and after two keys.
openssl req -new -x509 -key "$base" -subj /CN=Tembrix -days 3650 -out "$work/cert.pem"
openssl pkcs12 -export -inkey "$base" -in "$work/cert.pem" -name key -passout "$pass" -out "$work/bundle.p12"
openssl pkcs12 -in "$work/bundle.p12" -passin "$pass" -nodes -out ec-p256.bag-attributes.pem
openssl genpkey -algorithm ED25519 -out "$work/ed25519.pem"
{
    printf 'Some text before the keys\n'
    cat "$base"
    printf 'between the two keys: -----BEGIN NOTHING-----\n'
    cat "$work/ed25519.pem"
    printf 'and after them\n'
} > two-keys-in-junk.pem

# Legacy bundles: DES-CBC under PBES2 for key and certificate, and the old 3DES and RC2 form.
openssl pkcs12 -export -legacy -inkey "$base" -in "$work/cert.pem" -keypbe DES-CBC -certpbe DES-CBC \
    -passout "$pass" -out ec-p256-des.p12
openssl pkcs12 -export -legacy -inkey "$base" -in "$work/cert.pem" -passout "$pass" -out ec-p256-3des-rc2.p12

# An Ed25519 key alone, its bundle protected by a SHA-512 MAC.
openssl pkcs12 -export -nocerts -inkey "$work/ed25519.pem" -macalg sha512 -passout "$pass" \
    -out ed25519-sha512-mac.p12

# The PKCS #8 DER re-encoded as BER: every constructed value with an indefinite length.
openssl pkcs8 -topk8 -nocrypt -in "$base" -outform DER -out "$work/plain.der"
python3 - "$work/plain.der" ec-p256.p8-ber-indefinite.der <<'EOF'
import sys

def value(data, at):
    tag = data[at]
    length = data[at + 1]
    start = at + 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(data[start:start + count], "big")
        start += count
    return tag, data[start:start + length], start + length

def ber(data):
    out = bytearray()
    at = 0
    while at < len(data):
        tag, content, at = value(data, at)
        if tag & 0x20:  # constructed: indefinite length, its parts re-encoded too
            out += bytes([tag, 0x80]) + ber(content) + b"\x00\x00"
        else:
            out += bytes([tag]) + encode_length(len(content)) + content
    return bytes(out)

def encode_length(n):
    if n < 0x80:
        return bytes([n])
    raw = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(raw)]) + raw

with open(sys.argv[1], "rb") as f:
    der = f.read()
with open(sys.argv[2], "wb") as f:
    f.write(ber(der))
EOF
ls -l
