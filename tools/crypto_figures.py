#!/usr/bin/env python3
"""Writes realistic cryptographic figures in the diagram bench's graph format
("tembrix-bench-graph/1"), sized as the diagram draws them: value labels of sources and
displays, boxes with a symbol over a detail line, small operator circles. Keys enter from
the top, IVs, salts, info strings and tags from below, data from the left.

    crypto_figures.py OUT_DIR
"""

import json
import os
import sys

# Widths as the diagram measures them, near enough: 15 px serif labels, 10 px detail lines.
LABEL_CHAR = 7.0
DETAIL_CHAR = 5.6


class Figure:
    def __init__(self, name, title):
        self.name = name
        self.title = title
        self.nodes = []
        self.edges = []
        self.ids = set()

    def _add(self, node):
        assert node["id"] not in self.ids, node["id"]
        self.ids.add(node["id"])
        self.nodes.append(node)
        return node["id"]

    def src(self, id, label):
        """A data source drawn as its value label, one output."""
        return self._add({"id": id, "label": label, "w": round(len(label) * LABEL_CHAR + 4), "h": 22,
                          "out": ["out"]})

    def show(self, id, label):
        """A display drawn as its value label, one input."""
        return self._add({"id": id, "label": label, "w": round(len(label) * LABEL_CHAR + 4), "h": 22,
                          "in": ["in"]})

    def box(self, id, symbol, detail="", left=(), top=(), bottom=(), out=("out",)):
        across = max(len(top), len(bottom))
        symbol_w = 12 if len(symbol) == 1 else 7.5 * len(symbol)
        w = max(50, symbol_w + 26, len(detail) * DETAIL_CHAR + 16, (across + 1) * 18)
        h = max(40, (len(left) + 1) * 18, (len(out) + 1) * 18, 46 if detail else 0)
        node = {"id": id, "label": symbol + (" " + detail if detail else ""), "w": round(w), "h": h}
        for key, ports in (("in", left), ("top", top), ("bottom", bottom), ("out", out)):
            if ports:
                node[key] = list(ports)
        return self._add(node)

    def op(self, id, symbol, left=("a",), top=(), bottom=()):
        node = {"id": id, "label": symbol, "w": 24, "h": 24, "out": ["out"]}
        for key, ports in (("in", left), ("top", top), ("bottom", bottom)):
            if ports:
                node[key] = list(ports)
        return self._add(node)

    def wire(self, src, dst, port="in", out="out"):
        self.edges.append({"id": "e%d" % (len(self.edges) + 1), "from": [src, out], "to": [dst, port]})

    def json(self):
        return {"format": "tembrix-bench-graph/1", "name": self.name, "title": self.title,
                "family": "figure", "nodes": self.nodes, "edges": self.edges}


def keygen(f, id, detail):
    return f.box(id, "KeyGen", detail, out=("sk", "pk"))


def agree(f, id, sk, pk):
    """X25519 agreement of the private key of sk with the public key of pk (both key pairs)."""
    d = f.box(id, "DH", "X25519", top=["sk", "pk"], out=["z"])
    f.wire(sk, d, "sk", "sk")
    f.wire(pk, d, "pk", "pk")
    return d


def encrypt_then_mac():
    f = Figure("fig-encrypt-then-mac", "AES-CBC encryption, then HMAC over iv and ciphertext")
    m = f.src("m", "m = \u201cattack at dawn\u201d")
    ke = f.src("ke", "k\u2081 \u2190$ {0,1}\u00b9\u00b2\u2078")
    iv = f.src("iv", "iv \u2190$ {0,1}\u00b9\u00b2\u2078")
    km = f.src("km", "k\u2082 \u2190$ {0,1}\u00b2\u2075\u2076")
    e = f.box("enc", "E", "AES-128-CBC", left=["m"], top=["k"], bottom=["iv"], out=["c"])
    cat = f.op("cat", "\u2016", left=["a"], bottom=["b"])
    mac = f.box("mac", "HMAC", "SHA2-256", left=["data"], top=["key"], out=["tau"])
    f.wire(m, e, "m")
    f.wire(ke, e, "k")
    f.wire(iv, e, "iv")
    f.wire(iv, cat, "a")
    f.wire(e, cat, "b", "c")
    f.wire(cat, mac, "data")
    f.wire(km, mac, "key")
    f.wire(e, f.show("showc", "c = 9A0F3C5E81D2B7\u2026"), out="c")
    f.wire(mac, f.show("showt", "\u03c4 = 51E0A9C4D3B27F\u2026"), out="tau")
    return f


def gcm_roundtrip():
    f = Figure("fig-aes-gcm", "AES-GCM encryption and decryption with associated data")
    m = f.src("m", "m = \u201cpay 100 to Bob\u201d")
    k = f.src("k", "k \u2190$ {0,1}\u00b2\u2075\u2076")
    iv = f.src("iv", "iv \u2190$ {0,1}\u2079\u2076")
    ad = f.src("ad", "ad = \u201cheader v1\u201d")
    e = f.box("enc", "E", "AES-256-GCM", left=["m"], top=["k"], bottom=["iv", "aad"], out=["c", "t"])
    d = f.box("dec", "D", "AES-256-GCM", left=["c"], top=["k"], bottom=["iv", "aad", "tag"], out=["m"])
    for target in (e, d):
        f.wire(k, target, "k")
        f.wire(iv, target, "iv")
        f.wire(ad, target, "aad")
    f.wire(m, e, "m")
    f.wire(e, d, "c", "c")
    f.wire(e, d, "tag", "t")
    f.wire(e, f.show("showc", "c = 7B2E90AF44C1D3\u2026"), out="c")
    f.wire(d, f.show("showm", "m\u2032 = \u201cpay 100 to Bob\u201d"), out="m")
    return f


def ecdh_hkdf():
    f = Figure("fig-ecdh-hkdf", "X25519 agreement, HKDF, AES-GCM")
    a = keygen(f, "kga", "X25519")
    b = keygen(f, "kgb", "X25519")
    dha = f.box("dha", "DH", "X25519", top=["sk", "pk"], out=["z"])
    dhb = f.box("dhb", "DH", "X25519", top=["sk", "pk"], out=["z"])
    f.wire(a, dha, "sk", "sk")
    f.wire(b, dha, "pk", "pk")
    f.wire(b, dhb, "sk", "sk")
    f.wire(a, dhb, "pk", "pk")
    eq = f.op("eq", "=", left=["a"], bottom=["b"])
    f.wire(dha, eq, "a", "z")
    f.wire(dhb, eq, "b", "z")
    f.wire(eq, f.show("showb", "b = 01"))
    salt = f.src("salt", "salt = 0x5A17C0FFEE00")
    info = f.src("info", "info = \u201cfile key v1\u201d")
    kdf = f.box("hkdf", "HKDF", "SHA2-256", left=["ikm"], bottom=["salt", "info"], out=["k"])
    f.wire(dha, kdf, "ikm", "z")
    f.wire(salt, kdf, "salt")
    f.wire(info, kdf, "info")
    m = f.src("m", "m = \u201cquarterly report\u201d")
    iv = f.src("iv", "iv \u2190$ {0,1}\u2079\u2076")
    e = f.box("enc", "E", "AES-256-GCM", left=["m"], top=["k"], bottom=["iv"], out=["c", "t"])
    f.wire(m, e, "m")
    f.wire(kdf, e, "k", "k")
    f.wire(iv, e, "iv")
    f.wire(e, f.show("showc", "c = 11FE02A7C39B54\u2026"), out="c")
    f.wire(e, f.show("showt", "t = 8D01C2E6F3A974\u2026"), out="t")
    return f


def hybrid_kem():
    f = Figure("fig-hybrid-kem", "ML-KEM-768 + X25519 combined by HKDF, then AES-GCM, both ends")
    kem = keygen(f, "kgkem", "ML-KEM-768")
    rcv = keygen(f, "kgr", "X25519")
    eph = keygen(f, "kge", "X25519")
    enc = f.box("encaps", "Encaps", "ML-KEM-768", top=["pk"], out=["c", "k"])
    dh = f.box("dh", "DH", "X25519", top=["sk", "pk"], out=["z"])
    f.wire(kem, enc, "pk", "pk")
    f.wire(eph, dh, "sk", "sk")
    f.wire(rcv, dh, "pk", "pk")
    cat = f.op("cat", "\u2016", left=["a"], bottom=["b"])
    f.wire(enc, cat, "a", "k")
    f.wire(dh, cat, "b", "z")
    salt = f.src("salt", "salt = 0x00")
    info = f.src("info", "info = \u201chybrid v1\u201d")
    kdf = f.box("hkdf", "HKDF", "SHA2-256", left=["ikm"], bottom=["salt", "info"], out=["k"])
    f.wire(cat, kdf, "ikm")
    f.wire(salt, kdf, "salt")
    f.wire(info, kdf, "info")
    m = f.src("m", "m = \u201cmeet at noon\u201d")
    iv = f.src("iv", "iv \u2190$ {0,1}\u2079\u2076")
    e = f.box("enc", "E", "AES-256-GCM", left=["m"], top=["k"], bottom=["iv"], out=["c", "t"])
    f.wire(m, e, "m")
    f.wire(kdf, e, "k", "k")
    f.wire(iv, e, "iv")
    # The receiving end.
    dec = f.box("decaps", "Decaps", "ML-KEM-768", left=["c"], top=["sk"], out=["k"])
    f.wire(enc, dec, "c", "c")
    f.wire(kem, dec, "sk", "sk")
    dh2 = f.box("dh2", "DH", "X25519", top=["sk", "pk"], out=["z"])
    f.wire(rcv, dh2, "sk", "sk")
    f.wire(eph, dh2, "pk", "pk")
    cat2 = f.op("cat2", "\u2016", left=["a"], bottom=["b"])
    f.wire(dec, cat2, "a", "k")
    f.wire(dh2, cat2, "b", "z")
    kdf2 = f.box("hkdf2", "HKDF", "SHA2-256", left=["ikm"], bottom=["salt", "info"], out=["k"])
    f.wire(cat2, kdf2, "ikm")
    f.wire(salt, kdf2, "salt")
    f.wire(info, kdf2, "info")
    d = f.box("dec", "D", "AES-256-GCM", left=["c"], top=["k"], bottom=["iv", "tag"], out=["m"])
    f.wire(e, d, "c", "c")
    f.wire(e, d, "tag", "t")
    f.wire(kdf2, d, "k", "k")
    f.wire(iv, d, "iv")
    f.wire(d, f.show("showm", "m\u2032 = \u201cmeet at noon\u201d"), out="m")
    return f


def pbkdf2_keywrap():
    f = Figure("fig-pbkdf2-keywrap", "Password-derived key-encryption key wrapping a data key")
    pw = f.src("pw", "pw = \u201ccorrect horse\u201d")
    salt = f.src("salt", "salt \u2190$ {0,1}\u00b9\u00b2\u2078")
    kdf = f.box("pbkdf2", "PBKDF2", "SHA2-256", left=["pw"], bottom=["salt"], out=["k"])
    f.wire(pw, kdf, "pw")
    f.wire(salt, kdf, "salt")
    dek = f.src("dek", "k \u2190$ {0,1}\u00b2\u2075\u2076")
    wrap = f.box("wrap", "E", "AES-256-WRAP", left=["m"], top=["k"], out=["c"])
    f.wire(dek, wrap, "m")
    f.wire(kdf, wrap, "k", "k")
    unwrap = f.box("unwrap", "D", "AES-256-WRAP", left=["c"], top=["k"], out=["m"])
    f.wire(wrap, unwrap, "c", "c")
    f.wire(kdf, unwrap, "k", "k")
    m = f.src("m", "m = \u201cbackup.tar\u201d")
    iv = f.src("iv", "iv \u2190$ {0,1}\u2079\u2076")
    e = f.box("enc", "E", "AES-256-GCM", left=["m"], top=["k"], bottom=["iv"], out=["c", "t"])
    f.wire(m, e, "m")
    f.wire(dek, e, "k")
    f.wire(iv, e, "iv")
    eq = f.op("eq", "=", left=["a"], bottom=["b"])
    f.wire(dek, eq, "a")
    f.wire(unwrap, eq, "b", "m")
    f.wire(eq, f.show("showb", "b = 01"))
    f.wire(wrap, f.show("showw", "c = A6A6F00D3E21C8\u2026"), out="c")
    f.wire(e, f.show("showc", "c = 4410AB9E7C3D02\u2026"), out="c")
    f.wire(e, f.show("showt", "t = E07C1193B5D4AA\u2026"), out="t")
    return f


def pkcs12():
    f = Figure("fig-pkcs12", "PKCS #12 export and import of a key with its certificate")
    kg = keygen(f, "kg", "RSA-2048")
    cert = f.src("cert", "x = 0x308203A53082\u2026")
    pw = f.src("pw", "pw = \u201cexport pass\u201d")
    exp = f.box("export", "PKCS12", "", left=["cert", "pw"], top=["sk"], out=["p"])
    f.wire(kg, exp, "sk", "sk")
    f.wire(cert, exp, "cert")
    f.wire(pw, exp, "pw")
    imp = f.box("import", "PKCS12\u207b\u00b9", "", left=["p", "pw"], out=["sk", "x"])
    f.wire(exp, imp, "p", "p")
    f.wire(pw, imp, "pw")
    pub = f.box("pub", "pk(\u00b7)", "", top=["sk"], out=["pk"])
    f.wire(imp, pub, "sk", "sk")
    eq = f.op("eq", "=", left=["a"], bottom=["b"])
    f.wire(kg, eq, "a", "pk")
    f.wire(pub, eq, "b", "pk")
    f.wire(eq, f.show("showb", "b = 01"))
    f.wire(imp, f.show("showx", "x = 308203A5308202\u2026"), out="x")
    f.wire(exp, f.show("showp", "p = 30820A1F020103\u2026"), out="p")
    return f


def rsa_pss():
    f = Figure("fig-rsa-pss", "RSA-PSS signature and verification")
    kg = keygen(f, "kg", "RSA-3072")
    m = f.src("m", "m = \u201crelease 2.4.1\u201d")
    sign = f.box("sign", "Sign", "RSA, SHA2-256, PSS", left=["m"], top=["sk"], out=["s"])
    f.wire(m, sign, "m")
    f.wire(kg, sign, "sk", "sk")
    vrfy = f.box("vrfy", "Vrfy", "RSA, SHA2-256, PSS", left=["m", "s"], top=["pk"], out=["b"])
    f.wire(m, vrfy, "m")
    f.wire(sign, vrfy, "s", "s")
    f.wire(kg, vrfy, "pk", "pk")
    f.wire(vrfy, f.show("showb", "b = 01"), out="b")
    f.wire(sign, f.show("shows", "\u03c3 = 5C01D9E2A7448B\u2026"), out="s")
    return f


def signature_chain():
    f = Figure("fig-signature-chain", "A root signs an intermediate, which signs a leaf, which signs a document")
    root = keygen(f, "kgroot", "Ed25519")
    mid = keygen(f, "kgmid", "Ed25519")
    leaf = keygen(f, "kgleaf", "Ed25519")
    doc = f.src("doc", "m = \u201ccontract.pdf\u201d")
    s1 = f.box("s1", "Sign", "Ed25519", left=["m"], top=["sk"], out=["s"])
    s2 = f.box("s2", "Sign", "Ed25519", left=["m"], top=["sk"], out=["s"])
    s3 = f.box("s3", "Sign", "Ed25519", left=["m"], top=["sk"], out=["s"])
    f.wire(mid, s1, "m", "pk")
    f.wire(root, s1, "sk", "sk")
    f.wire(leaf, s2, "m", "pk")
    f.wire(mid, s2, "sk", "sk")
    f.wire(doc, s3, "m")
    f.wire(leaf, s3, "sk", "sk")
    for i, (msg, msgport, sig, key) in enumerate(
            ((mid, "pk", s1, root), (leaf, "pk", s2, mid), (doc, "out", s3, leaf)), start=1):
        v = f.box("v%d" % i, "Vrfy", "Ed25519", left=["m", "s"], top=["pk"], out=["b"])
        f.wire(msg, v, "m", msgport)
        f.wire(sig, v, "s", "s")
        f.wire(key, v, "pk", "pk")
        f.wire(v, f.show("showb%d" % i, "b%s = 01" % "\u2081\u2082\u2083"[i - 1]), out="b")
    return f


def tls13_schedule():
    f = Figure("fig-tls13-schedule", "A TLS-1.3-like key schedule: early, handshake and master secrets")
    psk = f.src("psk", "psk = 0x00000000\u2026")
    zero = f.src("zero", "salt = 0x00")
    x1 = f.box("x1", "HKDF", "SHA2-256, extract only", left=["ikm"], bottom=["salt"], out=["k"])
    f.wire(psk, x1, "ikm")
    f.wire(zero, x1, "salt")
    empty = f.src("empty", "m = \u201c\u201d")
    h0 = f.box("h0", "H", "SHA2-256", left=["m"], out=["h"])
    f.wire(empty, h0, "m")
    derived = f.src("derived", "info = \u201ctls13 derived\u201d")
    cat0 = f.op("cat0", "\u2016", left=["a"], bottom=["b"])
    f.wire(derived, cat0, "a")
    f.wire(h0, cat0, "b", "h")
    d1 = f.box("d1", "HKDF", "SHA2-256, expand only", left=["ikm"], bottom=["info"], out=["k"])
    f.wire(x1, d1, "ikm", "k")
    f.wire(cat0, d1, "info")
    cg = keygen(f, "kgc", "X25519")
    sg = keygen(f, "kgs", "X25519")
    dh = f.box("dh", "DH", "X25519", top=["sk", "pk"], out=["z"])
    f.wire(cg, dh, "sk", "sk")
    f.wire(sg, dh, "pk", "pk")
    x2 = f.box("x2", "HKDF", "SHA2-256, extract only", left=["ikm"], bottom=["salt"], out=["k"])
    f.wire(dh, x2, "ikm", "z")
    f.wire(d1, x2, "salt", "k")
    hello = f.src("hello", "m = \u201cClientHello\u2026ServerHello\u201d")
    th1 = f.box("th1", "H", "SHA2-256", left=["m"], out=["h"])
    f.wire(hello, th1, "m")
    secrets = {}
    for side, text in (("c", "c hs traffic"), ("s", "s hs traffic")):
        label = f.src("l%shs" % side, "info = \u201ctls13 %s\u201d" % text)
        cat = f.op("cat%shs" % side, "\u2016", left=["a"], bottom=["b"])
        f.wire(label, cat, "a")
        f.wire(th1, cat, "b", "h")
        exp = f.box("%shs" % side, "HKDF", "SHA2-256, expand only", left=["ikm"], bottom=["info"], out=["k"])
        f.wire(x2, exp, "ikm", "k")
        f.wire(cat, exp, "info")
        secrets[side + "hs"] = exp
    cat1 = f.op("cat1", "\u2016", left=["a"], bottom=["b"])
    f.wire(derived, cat1, "a")
    f.wire(h0, cat1, "b", "h")
    d2 = f.box("d2", "HKDF", "SHA2-256, expand only", left=["ikm"], bottom=["info"], out=["k"])
    f.wire(x2, d2, "ikm", "k")
    f.wire(cat1, d2, "info")
    zeros = f.src("zeros", "ikm = 0x00000000\u2026")
    x3 = f.box("x3", "HKDF", "SHA2-256, extract only", left=["ikm"], bottom=["salt"], out=["k"])
    f.wire(zeros, x3, "ikm")
    f.wire(d2, x3, "salt", "k")
    finished = f.src("finished", "m = \u201cClientHello\u2026server Finished\u201d")
    th2 = f.box("th2", "H", "SHA2-256", left=["m"], out=["h"])
    f.wire(finished, th2, "m")
    for side, text in (("c", "c ap traffic"), ("s", "s ap traffic")):
        label = f.src("l%sap" % side, "info = \u201ctls13 %s\u201d" % text)
        cat = f.op("cat%sap" % side, "\u2016", left=["a"], bottom=["b"])
        f.wire(label, cat, "a")
        f.wire(th2, cat, "b", "h")
        exp = f.box("%sap" % side, "HKDF", "SHA2-256, expand only", left=["ikm"], bottom=["info"], out=["k"])
        f.wire(x3, exp, "ikm", "k")
        f.wire(cat, exp, "info")
        secrets[side + "ap"] = exp
    # Traffic key and IV of the server's handshake and application secrets.
    for which in ("shs", "sap"):
        for part in ("key", "iv"):
            label = f.src("l%s%s" % (which, part), "info = \u201ctls13 %s\u201d" % part)
            exp = f.box("%s%s" % (which, part), "HKDF", "SHA2-256, expand only", left=["ikm"],
                        bottom=["info"], out=["k"])
            f.wire(secrets[which], exp, "ikm", "k")
            f.wire(label, exp, "info")
            f.wire(exp, f.show("show%s%s" % (which, part), "%s = 3D9A01C7E52B\u2026" % part), out="k")
    return f


def hkdf_schedule():
    f = Figure("fig-hkdf-schedule", "One extract, three expands: encryption key, MAC key and IV")
    ikm = f.src("ikm", "ikm \u2190$ {0,1}\u00b2\u2075\u2076")
    salt = f.src("salt", "salt = 0x6A09E667F3BC")
    x = f.box("extract", "HKDF", "SHA2-256, extract only", left=["ikm"], bottom=["salt"], out=["k"])
    f.wire(ikm, x, "ikm")
    f.wire(salt, x, "salt")
    keys = {}
    for name, text in (("enc", "enc key"), ("mac", "mac key"), ("iv", "iv")):
        info = f.src("info" + name, "info = \u201c%s\u201d" % text)
        exp = f.box("exp" + name, "HKDF", "SHA2-256, expand only", left=["ikm"], bottom=["info"], out=["k"])
        f.wire(x, exp, "ikm", "k")
        f.wire(info, exp, "info")
        keys[name] = exp
    m = f.src("m", "m = \u201csensor reading 42\u201d")
    e = f.box("enc", "E", "AES-128-CBC", left=["m"], top=["k"], bottom=["iv"], out=["c"])
    f.wire(m, e, "m")
    f.wire(keys["enc"], e, "k", "k")
    f.wire(keys["iv"], e, "iv", "k")
    mac = f.box("mac", "HMAC", "SHA2-256", left=["data"], top=["key"], out=["tau"])
    f.wire(e, mac, "data", "c")
    f.wire(keys["mac"], mac, "key", "k")
    f.wire(e, f.show("showc", "c = 0B7E55D2A91C40\u2026"), out="c")
    f.wire(mac, f.show("showt", "\u03c4 = 92AD04E1F7C638\u2026"), out="tau")
    return f


def sign_then_encrypt():
    f = Figure("fig-sign-then-encrypt", "Sign, then encrypt under a KEM-derived key; open and verify")
    snd = keygen(f, "kgs", "Ed25519")
    rcv = keygen(f, "kgr", "ML-KEM-768")
    m = f.src("m", "m = \u201cwire 5000 EUR\u201d")
    sign = f.box("sign", "Sign", "Ed25519", left=["m"], top=["sk"], out=["s"])
    f.wire(m, sign, "m")
    f.wire(snd, sign, "sk", "sk")
    cat = f.op("cat", "\u2016", left=["a"], bottom=["b"])
    f.wire(m, cat, "a")
    f.wire(sign, cat, "b", "s")
    enc = f.box("encaps", "Encaps", "ML-KEM-768", top=["pk"], out=["c", "k"])
    f.wire(rcv, enc, "pk", "pk")
    info = f.src("info", "info = \u201cenvelope v2\u201d")
    kdf = f.box("hkdf", "HKDF", "SHA2-256", left=["ikm"], bottom=["info"], out=["k"])
    f.wire(enc, kdf, "ikm", "k")
    f.wire(info, kdf, "info")
    iv = f.src("iv", "iv \u2190$ {0,1}\u2079\u2076")
    e = f.box("enc", "E", "AES-256-GCM", left=["m"], top=["k"], bottom=["iv"], out=["c", "t"])
    f.wire(cat, e, "m")
    f.wire(kdf, e, "k", "k")
    f.wire(iv, e, "iv")
    dec = f.box("decaps", "Decaps", "ML-KEM-768", left=["c"], top=["sk"], out=["k"])
    f.wire(enc, dec, "c", "c")
    f.wire(rcv, dec, "sk", "sk")
    kdf2 = f.box("hkdf2", "HKDF", "SHA2-256", left=["ikm"], bottom=["info"], out=["k"])
    f.wire(dec, kdf2, "ikm", "k")
    f.wire(info, kdf2, "info")
    d = f.box("dec", "D", "AES-256-GCM", left=["c"], top=["k"], bottom=["iv", "tag"], out=["m"])
    f.wire(e, d, "c", "c")
    f.wire(e, d, "tag", "t")
    f.wire(kdf2, d, "k", "k")
    f.wire(iv, d, "iv")
    body = f.box("body", "[0:13]", "", left=["x"], out=["y"])
    sig = f.box("sig", "[13:]", "", left=["x"], out=["y"])
    f.wire(d, body, "x", "m")
    f.wire(d, sig, "x", "m")
    v = f.box("vrfy", "Vrfy", "Ed25519", left=["m", "s"], top=["pk"], out=["b"])
    f.wire(body, v, "m", "y")
    f.wire(sig, v, "s", "y")
    f.wire(snd, v, "pk", "pk")
    f.wire(v, f.show("showb", "b = 01"), out="b")
    f.wire(enc, f.show("showc", "c = 2F93AB01D7E6C4\u2026"), out="c")
    return f


def ecies_like():
    f = Figure("fig-ecies", "ECIES-like: ephemeral X25519, HKDF to two keys, AES-CTR, HMAC; and the receiver")
    r = keygen(f, "kgr", "X25519")
    e = keygen(f, "kge", "X25519")
    dh = f.box("dh", "DH", "X25519", top=["sk", "pk"], out=["z"])
    f.wire(e, dh, "sk", "sk")
    f.wire(r, dh, "pk", "pk")
    info1 = f.src("i1", "info = \u201cenc\u201d")
    info2 = f.src("i2", "info = \u201cmac\u201d")
    k1 = f.box("k1", "HKDF", "SHA2-256", left=["ikm"], bottom=["info"], out=["k"])
    k2 = f.box("k2", "HKDF", "SHA2-256", left=["ikm"], bottom=["info"], out=["k"])
    f.wire(dh, k1, "ikm", "z")
    f.wire(dh, k2, "ikm", "z")
    f.wire(info1, k1, "info")
    f.wire(info2, k2, "info")
    m = f.src("m", "m = \u201chello\u201d")
    iv = f.src("iv", "iv \u2190$ {0,1}\u00b9\u00b2\u2078")
    enc = f.box("enc", "E", "AES-128-CTR", left=["m"], top=["k"], bottom=["iv"], out=["c"])
    f.wire(m, enc, "m")
    f.wire(k1, enc, "k", "k")
    f.wire(iv, enc, "iv")
    mac = f.box("mac", "HMAC", "SHA2-256", left=["data"], top=["key"], out=["tau"])
    f.wire(enc, mac, "data", "c")
    f.wire(k2, mac, "key", "k")
    dh2 = f.box("dh2", "DH", "X25519", top=["sk", "pk"], out=["z"])
    f.wire(r, dh2, "sk", "sk")
    f.wire(e, dh2, "pk", "pk")
    k3 = f.box("k3", "HKDF", "SHA2-256", left=["ikm"], bottom=["info"], out=["k"])
    k4 = f.box("k4", "HKDF", "SHA2-256", left=["ikm"], bottom=["info"], out=["k"])
    f.wire(dh2, k3, "ikm", "z")
    f.wire(dh2, k4, "ikm", "z")
    f.wire(info1, k3, "info")
    f.wire(info2, k4, "info")
    mac2 = f.box("mac2", "HMAC", "SHA2-256", left=["data"], top=["key"], out=["tau"])
    f.wire(enc, mac2, "data", "c")
    f.wire(k4, mac2, "key", "k")
    eq = f.op("eq", "=", left=["a"], bottom=["b"])
    f.wire(mac, eq, "a", "tau")
    f.wire(mac2, eq, "b", "tau")
    f.wire(eq, f.show("sb", "b = 01"))
    dec = f.box("dec", "D", "AES-128-CTR", left=["c"], top=["k"], bottom=["iv"], out=["m"])
    f.wire(enc, dec, "c", "c")
    f.wire(k3, dec, "k", "k")
    f.wire(iv, dec, "iv")
    f.wire(dec, f.show("sm", "m\u2032 = \u201chello\u201d"), out="m")
    return f


def signed_dh():
    f = Figure("fig-sigma", "Signed ephemeral Diffie-Hellman: each signs its share, the other verifies")
    la = keygen(f, "la", "Ed25519")
    lb = keygen(f, "lb", "Ed25519")
    ea = keygen(f, "ea", "X25519")
    eb = keygen(f, "eb", "X25519")
    sa = f.box("sa", "Sign", "Ed25519", left=["m"], top=["sk"], out=["s"])
    sb = f.box("sb", "Sign", "Ed25519", left=["m"], top=["sk"], out=["s"])
    f.wire(ea, sa, "m", "pk")
    f.wire(la, sa, "sk", "sk")
    f.wire(eb, sb, "m", "pk")
    f.wire(lb, sb, "sk", "sk")
    va = f.box("va", "Vrfy", "Ed25519", left=["m", "s"], top=["pk"], out=["b"])
    vb = f.box("vb", "Vrfy", "Ed25519", left=["m", "s"], top=["pk"], out=["b"])
    f.wire(eb, va, "m", "pk")
    f.wire(sb, va, "s", "s")
    f.wire(lb, va, "pk", "pk")
    f.wire(ea, vb, "m", "pk")
    f.wire(sa, vb, "s", "s")
    f.wire(la, vb, "pk", "pk")
    f.wire(va, f.show("sva", "b\u2081 = 01"), out="b")
    f.wire(vb, f.show("svb", "b\u2082 = 01"), out="b")
    da = f.box("da", "DH", "X25519", top=["sk", "pk"], out=["z"])
    db = f.box("db", "DH", "X25519", top=["sk", "pk"], out=["z"])
    f.wire(ea, da, "sk", "sk")
    f.wire(eb, da, "pk", "pk")
    f.wire(eb, db, "sk", "sk")
    f.wire(ea, db, "pk", "pk")
    salt = f.src("salt", "salt = 0x00")
    info = f.src("info", "info = \u201csession\u201d")
    ka = f.box("ka", "HKDF", "SHA2-256", left=["ikm"], bottom=["salt", "info"], out=["k"])
    kb = f.box("kb", "HKDF", "SHA2-256", left=["ikm"], bottom=["salt", "info"], out=["k"])
    for k, d in ((ka, da), (kb, db)):
        f.wire(d, k, "ikm", "z")
        f.wire(salt, k, "salt")
        f.wire(info, k, "info")
    eq = f.op("eq", "=", left=["a"], bottom=["b"])
    f.wire(ka, eq, "a", "k")
    f.wire(kb, eq, "b", "k")
    f.wire(eq, f.show("seq", "b = 01"))
    return f


def argon_aead():
    f = Figure("fig-argon-aead", "Argon2id key split by HKDF, ChaCha20-Poly1305, a MAC over the header")
    pw = f.src("pw", "pw = \u201ctr0ub4dor&3\u201d")
    salt = f.src("salt", "salt \u2190$ {0,1}\u00b9\u00b2\u2078")
    a = f.box("argon", "Argon2id", "t=3, m=64 MiB", left=["pw"], bottom=["salt"], out=["k"])
    f.wire(pw, a, "pw")
    f.wire(salt, a, "salt")
    i1 = f.src("i1", "info = \u201caead\u201d")
    i2 = f.src("i2", "info = \u201cheader\u201d")
    h1 = f.box("h1", "HKDF", "SHA2-256", left=["ikm"], bottom=["info"], out=["k"])
    h2 = f.box("h2", "HKDF", "SHA2-256", left=["ikm"], bottom=["info"], out=["k"])
    f.wire(a, h1, "ikm", "k")
    f.wire(a, h2, "ikm", "k")
    f.wire(i1, h1, "info")
    f.wire(i2, h2, "info")
    hdr = f.src("hdr", "hdr = \u201cv3 | 2026-12\u201d")
    m = f.src("m", "m = \u201cvault\u201d")
    n = f.src("n", "n \u2190$ {0,1}\u2079\u2076")
    e = f.box("enc", "E", "ChaCha20-Poly1305", left=["m"], top=["k"], bottom=["iv", "aad"], out=["c", "t"])
    f.wire(m, e, "m")
    f.wire(h1, e, "k", "k")
    f.wire(n, e, "iv")
    f.wire(hdr, e, "aad")
    cat = f.op("cat", "\u2016", left=["a"], bottom=["b"])
    f.wire(hdr, cat, "a")
    f.wire(n, cat, "b")
    mac = f.box("mac", "HMAC", "SHA2-256", left=["data"], top=["key"], out=["tau"])
    f.wire(cat, mac, "data")
    f.wire(h2, mac, "key", "k")
    d = f.box("dec", "D", "ChaCha20-Poly1305", left=["c"], top=["k"], bottom=["iv", "aad", "tag"], out=["m"])
    f.wire(e, d, "c", "c")
    f.wire(e, d, "tag", "t")
    f.wire(h1, d, "k", "k")
    f.wire(n, d, "iv")
    f.wire(hdr, d, "aad")
    f.wire(d, f.show("sm", "m\u2032 = \u201cvault\u201d"), out="m")
    f.wire(mac, f.show("st", "\u03c4 = 3F00A1\u2026"), out="tau")
    return f


def x3dh():
    f = Figure("fig-x3dh", "X3DH: four Diffie-Hellman values into one KDF, the first message under AEAD")
    ika = keygen(f, "ika", "X25519")
    eka = keygen(f, "eka", "X25519")
    ikb = keygen(f, "ikb", "X25519")
    spk = keygen(f, "spk", "X25519")
    opk = keygen(f, "opk", "X25519")
    sig = keygen(f, "sigk", "Ed25519")
    s = f.box("sign", "Sign", "Ed25519", left=["m"], top=["sk"], out=["s"])
    f.wire(spk, s, "m", "pk")
    f.wire(sig, s, "sk", "sk")
    v = f.box("vrfy", "Vrfy", "Ed25519", left=["m", "s"], top=["pk"], out=["b"])
    f.wire(spk, v, "m", "pk")
    f.wire(s, v, "s", "s")
    f.wire(sig, v, "pk", "pk")
    f.wire(v, f.show("sb", "b = 01"), out="b")
    dhs = []
    for i, (sk, pk) in enumerate(((ika, spk), (eka, ikb), (eka, spk), (eka, opk)), start=1):
        d = agree(f, "dh%d" % i, sk, pk)
        dhs.append(d)
    acc = f.src("ff", "F = 0xFF\u2026FF")
    for i, d in enumerate(dhs, start=1):
        cat = f.op("cat%d" % i, "\u2016", left=["a"], bottom=["b"])
        f.wire(acc, cat, "a")
        f.wire(d, cat, "b", "z")
        acc = cat
    salt = f.src("salt", "salt = 0x00\u202600")
    info = f.src("info", "info = \u201cX3DH demo\u201d")
    kdf = f.box("hkdf", "HKDF", "SHA2-256", left=["ikm"], bottom=["salt", "info"], out=["k"])
    f.wire(acc, kdf, "ikm")
    f.wire(salt, kdf, "salt")
    f.wire(info, kdf, "info")
    ad = f.op("ad", "\u2016", left=["a"], bottom=["b"])
    f.wire(ika, ad, "a", "pk")
    f.wire(ikb, ad, "b", "pk")
    m = f.src("m", "m = \u201chi Bob\u201d")
    n = f.src("n", "n = 0x000000000000")
    e = f.box("enc", "E", "ChaCha20-Poly1305", left=["m"], top=["k"], bottom=["iv", "aad"], out=["c", "t"])
    f.wire(m, e, "m")
    f.wire(kdf, e, "k", "k")
    f.wire(n, e, "iv")
    f.wire(ad, e, "aad")
    f.wire(e, f.show("sc", "c = 91E0C4A2\u2026"), out="c")
    f.wire(e, f.show("st", "t = 5B77D013\u2026"), out="t")
    return f


def noise_handshake():
    f = Figure("fig-noise-xx", "A Noise XX-like handshake: hash and chaining key mixed with ee, es and se")
    name = f.src("name", "m = \u201cNoise_XX_25519_ChaChaPoly_SHA256\u201d")
    h0 = f.box("h0", "H", "SHA2-256", left=["m"], out=["h"])
    f.wire(name, h0, "m")
    ei = keygen(f, "ei", "X25519")
    er = keygen(f, "er", "X25519")
    si = keygen(f, "si", "X25519")
    sr = keygen(f, "sr", "X25519")
    mix1 = f.op("mix1", "\u2016", left=["a"], bottom=["b"])
    f.wire(h0, mix1, "a", "h")
    f.wire(ei, mix1, "b", "pk")
    h1 = f.box("h1", "H", "SHA2-256", left=["m"], out=["h"])
    f.wire(mix1, h1, "m")
    ck = h0
    for i, (sk, pk) in enumerate(((ei, er), (er, si), (sr, ei)), start=1):
        d = agree(f, "dh%d" % i, sk, pk)
        k = f.box("ck%d" % i, "HKDF", "SHA2-256", left=["ikm"], bottom=["salt"], out=["ck", "k"])
        f.wire(d, k, "ikm", "z")
        f.wire(ck, k, "salt", "h" if i == 1 else "ck")
        ck = k
    payload = f.src("p", "m = \u201cstatic key\u201d")
    n = f.src("n", "n = 0")
    e = f.box("enc", "E", "ChaCha20-Poly1305", left=["m"], top=["k"], bottom=["iv", "aad"], out=["c", "t"])
    f.wire(payload, e, "m")
    f.wire(ck, e, "k", "k")
    f.wire(n, e, "iv")
    f.wire(h1, e, "aad", "h")
    split = f.box("split", "HKDF", "SHA2-256, split", left=["ikm"], bottom=["salt"], out=["k1", "k2"])
    zero = f.src("zero", "ikm = \u201c\u201d")
    f.wire(zero, split, "ikm")
    f.wire(ck, split, "salt", "ck")
    f.wire(split, f.show("sk1", "k\u2081 = 2C0E77A1\u2026"), out="k1")
    f.wire(split, f.show("sk2", "k\u2082 = F1339B04\u2026"), out="k2")
    f.wire(e, f.show("sc", "c = 7A02E6\u2026"), out="c")
    f.wire(e, f.show("st", "t = 0D51C9\u2026"), out="t")
    return f


def file_encryption():
    f = Figure("fig-file-encryption", "File encryption to a recipient: ephemeral X25519, HKDF, ChaCha20-Poly1305")
    rcpt = keygen(f, "rcpt", "X25519")
    eph = keygen(f, "eph", "X25519")
    dh = agree(f, "dh", eph, rcpt)
    salt = f.op("salt", "\u2016", left=["a"], bottom=["b"])
    f.wire(eph, salt, "a", "pk")
    f.wire(rcpt, salt, "b", "pk")
    info = f.src("info", "info = \u201cfile key v2\u201d")
    kdf = f.box("hkdf", "HKDF", "SHA2-256", left=["ikm"], bottom=["salt", "info"], out=["k"])
    f.wire(dh, kdf, "ikm", "z")
    f.wire(salt, kdf, "salt")
    f.wire(info, kdf, "info")
    m = f.src("m", "m = \u201ctaxes-2026.pdf\u201d")
    n = f.src("n", "n \u2190$ {0,1}\u2079\u2076")
    hdr = f.src("hdr", "ad = \u201cv2 | x25519\u201d")
    e = f.box("enc", "E", "ChaCha20-Poly1305", left=["m"], top=["k"], bottom=["iv", "aad"], out=["c", "t"])
    f.wire(m, e, "m")
    f.wire(kdf, e, "k", "k")
    f.wire(n, e, "iv")
    f.wire(hdr, e, "aad")
    dh2 = agree(f, "dh2", rcpt, eph)
    kdf2 = f.box("hkdf2", "HKDF", "SHA2-256", left=["ikm"], bottom=["salt", "info"], out=["k"])
    f.wire(dh2, kdf2, "ikm", "z")
    f.wire(salt, kdf2, "salt")
    f.wire(info, kdf2, "info")
    d = f.box("dec", "D", "ChaCha20-Poly1305", left=["c"], top=["k"], bottom=["iv", "aad", "tag"], out=["m"])
    f.wire(e, d, "c", "c")
    f.wire(kdf2, d, "k", "k")
    f.wire(n, d, "iv")
    f.wire(hdr, d, "aad")
    f.wire(e, d, "tag", "t")
    f.wire(d, f.show("sm", "m\u2032 = \u201ctaxes-2026.pdf\u201d"), out="m")
    return f


def wpa2():
    f = Figure("fig-wpa2", "WPA2 personal: PMK from the passphrase, PTK from both nonces, KCK, KEK, TK and the MIC")
    pw = f.src("pw", "pw = \u201chunter2hunter2\u201d")
    ssid = f.src("ssid", "salt = \u201cHomeNet\u201d")
    pmk = f.box("pmk", "PBKDF2", "HMAC-SHA1, 4096", left=["pw"], bottom=["salt"], out=["k"])
    f.wire(pw, pmk, "pw")
    f.wire(ssid, pmk, "salt")
    aa = f.src("aa", "AA = 00:1A:2B:3C:4D:5E")
    spa = f.src("spa", "SPA = 00:0C:29:AA:BB:CC")
    an = f.src("an", "ANonce \u2190$ {0,1}\u00b2\u2075\u2076")
    sn = f.src("sn", "SNonce \u2190$ {0,1}\u00b2\u2075\u2076")
    macs = f.box("macs", "min\u2016max", "", left=["a", "b"], out=["y"])
    f.wire(aa, macs, "a")
    f.wire(spa, macs, "b")
    nonces = f.box("nonces", "min\u2016max", "", left=["a", "b"], out=["y"])
    f.wire(an, nonces, "a")
    f.wire(sn, nonces, "b")
    label = f.src("label", "m = \u201cPairwise key expansion\u201d")
    cat = f.box("data", "\u2016", "", left=["a", "b", "c"], out=["y"])
    f.wire(label, cat, "a")
    f.wire(macs, cat, "b", "y")
    f.wire(nonces, cat, "c", "y")
    prf = f.box("prf", "PRF-384", "HMAC-SHA1", left=["data"], top=["key"], out=["ptk"])
    f.wire(cat, prf, "data", "y")
    f.wire(pmk, prf, "key", "k")
    parts = {}
    for name, sl in (("kck", "[0:16]"), ("kek", "[16:32]"), ("tk", "[32:48]")):
        b = f.box(name, sl, "", left=["x"], out=["y"])
        f.wire(prf, b, "x", "ptk")
        parts[name] = b
    frame = f.src("frame", "m = EAPOL-Key msg 2")
    mic = f.box("mic", "HMAC", "SHA1, first 128 bits", left=["data"], top=["key"], out=["tau"])
    f.wire(frame, mic, "data")
    f.wire(parts["kck"], mic, "key", "y")
    f.wire(mic, f.show("smic", "MIC = 6F1D02B7\u2026"), out="tau")
    gtk = f.src("gtk", "GTK \u2190$ {0,1}\u00b9\u00b2\u2078")
    wrap = f.box("wrap", "E", "AES-128-WRAP", left=["m"], top=["k"], out=["c"])
    f.wire(gtk, wrap, "m")
    f.wire(parts["kek"], wrap, "k", "y")
    f.wire(wrap, f.show("sgtk", "c = 3A90E1F4\u2026"), out="c")
    f.wire(parts["tk"], f.show("stk", "TK = C2D71E08\u2026"), out="y")
    return f


def totp():
    f = Figure("fig-totp", "TOTP: HMAC-SHA1 over the time step, dynamic truncation, six digits; and the check")
    k = f.src("k", "k = \u201c12345678901234567890\u201d")
    t = f.src("t", "T = 1 766 016 000")
    step = f.box("step", "\u230aT/30\u230b", "8-byte counter", left=["t"], out=["c"])
    f.wire(t, step, "t")
    mac = f.box("mac", "HMAC", "SHA1", left=["data"], top=["key"], out=["tau"])
    f.wire(step, mac, "data", "c")
    f.wire(k, mac, "key")
    trunc = f.box("trunc", "DT", "dynamic truncation", left=["h"], out=["y"])
    f.wire(mac, trunc, "h", "tau")
    mod = f.box("mod", "mod 10\u2076", "", left=["x"], out=["y"])
    f.wire(trunc, mod, "x", "y")
    code = f.src("code", "otp = \u201c287082\u201d")
    eq = f.op("eq", "=", left=["a"], bottom=["b"])
    f.wire(mod, eq, "a", "y")
    f.wire(code, eq, "b")
    f.wire(eq, f.show("sb", "b = 01"))
    f.wire(mod, f.show("sotp", "otp\u2032 = 287082"), out="y")
    return f


def jwt_es256():
    f = Figure("fig-jwt-es256", "A JWT signed with ES256 and checked by the receiver")
    kg = keygen(f, "kg", "ECDSA P-256")
    hdr = f.src("hdr", "m = {\u201calg\u201d:\u201cES256\u201d}")
    body = f.src("body", "m = {\u201csub\u201d:\u201calice\u201d}")
    b1 = f.box("b1", "B64url", "", left=["x"], out=["y"])
    b2 = f.box("b2", "B64url", "", left=["x"], out=["y"])
    f.wire(hdr, b1, "x")
    f.wire(body, b2, "x")
    dot = f.src("dot", "m = \u201c.\u201d")
    cat = f.box("cat", "\u2016", "", left=["a", "b", "c"], out=["y"])
    f.wire(b1, cat, "a", "y")
    f.wire(dot, cat, "b")
    f.wire(b2, cat, "c", "y")
    sign = f.box("sign", "Sign", "ECDSA P-256, SHA2-256", left=["m"], top=["sk"], out=["s"])
    f.wire(cat, sign, "m", "y")
    f.wire(kg, sign, "sk", "sk")
    b3 = f.box("b3", "B64url", "", left=["x"], out=["y"])
    f.wire(sign, b3, "x", "s")
    tok = f.box("tok", "\u2016", "", left=["a", "b", "c"], out=["y"])
    f.wire(cat, tok, "a", "y")
    f.wire(dot, tok, "b")
    f.wire(b3, tok, "c", "y")
    f.wire(tok, f.show("stok", "jwt = eyJhbGciOi\u2026"), out="y")
    d3 = f.box("d3", "B64url\u207b\u00b9", "", left=["x"], out=["y"])
    f.wire(b3, d3, "x", "y")
    v = f.box("vrfy", "Vrfy", "ECDSA P-256, SHA2-256", left=["m", "s"], top=["pk"], out=["b"])
    f.wire(cat, v, "m", "y")
    f.wire(d3, v, "s", "y")
    f.wire(kg, v, "pk", "pk")
    f.wire(v, f.show("sb", "b = 01"), out="b")
    return f


def kem_dem():
    f = Figure("fig-kem-dem", "KEM-DEM with ML-KEM-768 and X25519 combined, AES-256-GCM, and the receiver")
    kem = keygen(f, "kem", "ML-KEM-768")
    rx = keygen(f, "rx", "X25519")
    ex = keygen(f, "ex", "X25519")
    enc = f.box("encaps", "Encaps", "ML-KEM-768", top=["pk"], out=["c", "k"])
    f.wire(kem, enc, "pk", "pk")
    dh = agree(f, "dh", ex, rx)
    cat = f.box("cat", "\u2016", "", left=["a", "b", "c"], out=["y"])
    f.wire(enc, cat, "a", "k")
    f.wire(dh, cat, "b", "z")
    f.wire(ex, cat, "c", "pk")
    info = f.src("info", "info = \u201cKEM-DEM demo\u201d")
    kdf = f.box("hkdf", "HKDF", "SHA3-256", left=["ikm"], bottom=["info"], out=["k"])
    f.wire(cat, kdf, "ikm", "y")
    f.wire(info, kdf, "info")
    m = f.src("m", "m = \u201cthe launch code\u201d")
    n = f.src("n", "n \u2190$ {0,1}\u2079\u2076")
    e = f.box("enc", "E", "AES-256-GCM", left=["m"], top=["k"], bottom=["iv"], out=["c", "t"])
    f.wire(m, e, "m")
    f.wire(kdf, e, "k", "k")
    f.wire(n, e, "iv")
    dec = f.box("decaps", "Decaps", "ML-KEM-768", left=["c"], top=["sk"], out=["k"])
    f.wire(enc, dec, "c", "c")
    f.wire(kem, dec, "sk", "sk")
    dh2 = agree(f, "dh2", rx, ex)
    cat2 = f.box("cat2", "\u2016", "", left=["a", "b", "c"], out=["y"])
    f.wire(dec, cat2, "a", "k")
    f.wire(dh2, cat2, "b", "z")
    f.wire(ex, cat2, "c", "pk")
    kdf2 = f.box("hkdf2", "HKDF", "SHA3-256", left=["ikm"], bottom=["info"], out=["k"])
    f.wire(cat2, kdf2, "ikm", "y")
    f.wire(info, kdf2, "info")
    d = f.box("dec", "D", "AES-256-GCM", left=["c"], top=["k"], bottom=["iv", "tag"], out=["m"])
    f.wire(e, d, "c", "c")
    f.wire(kdf2, d, "k", "k")
    f.wire(n, d, "iv")
    f.wire(e, d, "tag", "t")
    f.wire(d, f.show("sm", "m\u2032 = \u201cthe launch code\u201d"), out="m")
    f.wire(enc, f.show("sc", "c\u2080 = 5E1B\u2026"), out="c")
    return f


def tls12_key_block():
    f = Figure("fig-tls12-key-block", "TLS 1.2: ECDHE premaster, master secret, key block split into six keys")
    c = keygen(f, "c", "X25519")
    s = keygen(f, "s", "X25519")
    dh = agree(f, "dh", c, s)
    cr = f.src("cr", "r\u1d9c \u2190$ {0,1}\u00b2\u2075\u2076")
    sr = f.src("sr", "r\u02e2 \u2190$ {0,1}\u00b2\u2075\u2076")
    l1 = f.src("l1", "m = \u201cmaster secret\u201d")
    seed1 = f.box("seed1", "\u2016", "", left=["a", "b", "c"], out=["y"])
    f.wire(l1, seed1, "a")
    f.wire(cr, seed1, "b")
    f.wire(sr, seed1, "c")
    ms = f.box("ms", "PRF", "TLS 1.2, SHA2-256, 48 bytes", left=["seed"], top=["key"], out=["k"])
    f.wire(seed1, ms, "seed", "y")
    f.wire(dh, ms, "key", "z")
    l2 = f.src("l2", "m = \u201ckey expansion\u201d")
    seed2 = f.box("seed2", "\u2016", "", left=["a", "b", "c"], out=["y"])
    f.wire(l2, seed2, "a")
    f.wire(sr, seed2, "b")
    f.wire(cr, seed2, "c")
    kb = f.box("kb", "PRF", "TLS 1.2, SHA2-256, 104 bytes", left=["seed"], top=["key"], out=["k"])
    f.wire(seed2, kb, "seed", "y")
    f.wire(ms, kb, "key", "k")
    parts = {}
    for name, sl in (("cmac", "[0:32]"), ("smac", "[32:64]"), ("ckey", "[64:80]"), ("skey", "[80:96]"),
                     ("civ", "[96:100]"), ("siv", "[100:104]")):
        b = f.box(name, sl, "", left=["x"], out=["y"])
        f.wire(kb, b, "x", "k")
        parts[name] = b
    m = f.src("m", "m = \u201cGET / HTTP/1.1\u201d")
    nonce = f.op("nonce", "\u2016", left=["a"], bottom=["b"])
    seq = f.src("seq", "seq = 0x0000000000000001")
    f.wire(parts["civ"], nonce, "a", "y")
    f.wire(seq, nonce, "b")
    e = f.box("enc", "E", "AES-128-GCM", left=["m"], top=["k"], bottom=["iv"], out=["c", "t"])
    f.wire(m, e, "m")
    f.wire(parts["ckey"], e, "k", "y")
    f.wire(nonce, e, "iv")
    f.wire(e, f.show("sc", "c = 17A0E3\u2026"), out="c")
    f.wire(e, f.show("st", "t = 44C9B2\u2026"), out="t")
    for name in ("cmac", "smac", "skey", "siv"):
        f.wire(parts[name], f.show("s" + name, "%s = 8E31\u2026" % name), out="y")
    return f


def ssh_kdf():
    f = Figure("fig-ssh-kdf", "SSH key derivation: HASH(K \u2016 H \u2016 letter \u2016 session id) for A to F")
    c = keygen(f, "c", "X25519")
    s = keygen(f, "s", "X25519")
    dh = agree(f, "dh", c, s)
    ex = f.src("ex", "m = V_C \u2016 V_S \u2016 I_C \u2016 I_S \u2016 K_S \u2016 \u2026")
    hcat = f.op("hcat", "\u2016", left=["a"], bottom=["b"])
    f.wire(ex, hcat, "a")
    f.wire(dh, hcat, "b", "z")
    h = f.box("h", "H", "SHA2-256", left=["m"], out=["h"])
    f.wire(hcat, h, "m")
    kh = f.op("kh", "\u2016", left=["a"], bottom=["b"])
    f.wire(dh, kh, "a", "z")
    f.wire(h, kh, "b", "h")
    names = {"A": "iv\u2081", "B": "iv\u2082", "C": "k\u2081", "D": "k\u2082", "E": "mk\u2081", "F": "mk\u2082"}
    for letter in "ABCDEF":
        l = f.src("l" + letter, "x = \u201c%s\u201d" % letter)
        cat = f.box("cat" + letter, "\u2016", "", left=["a", "b", "c"], out=["y"])
        f.wire(kh, cat, "a")
        f.wire(l, cat, "b")
        f.wire(h, cat, "c", "h")
        d = f.box("h" + letter, "H", "SHA2-256", left=["m"], out=["h"])
        f.wire(cat, d, "m", "y")
        f.wire(d, f.show("s" + letter, "%s = %s9F02\u2026" % (names[letter], letter)), out="h")
    return f


def peppered_hash():
    f = Figure("fig-peppered-hash", "A peppered password hash: HMAC with the pepper, Argon2id with the salt, the check")
    pw = f.src("pw", "pw = \u201cblue-horse-42\u201d")
    pepper = f.src("pepper", "k = pepper from the HSM")
    pre = f.box("pre", "HMAC", "SHA2-256", left=["data"], top=["key"], out=["tau"])
    f.wire(pw, pre, "data")
    f.wire(pepper, pre, "key")
    salt = f.src("salt", "salt \u2190$ {0,1}\u00b9\u00b2\u2078")
    a = f.box("argon", "Argon2id", "t=2, m=19 MiB", left=["pw"], bottom=["salt"], out=["h"])
    f.wire(pre, a, "pw", "tau")
    f.wire(salt, a, "salt")
    stored = f.src("stored", "h* = 0x9C44E1B2\u2026")
    eq = f.op("eq", "=", left=["a"], bottom=["b"])
    f.wire(a, eq, "a", "h")
    f.wire(stored, eq, "b")
    f.wire(eq, f.show("sb", "b = 01"))
    f.wire(a, f.show("sh", "h = 9C44E1B2\u2026"), out="h")
    return f


def envelope():
    f = Figure("fig-envelope", "Envelope encryption: a master key wraps a fresh data key, which encrypts the record")
    kek = f.src("kek", "k\u2098 \u2190$ {0,1}\u00b2\u2075\u2076")
    dek = f.src("dek", "k \u2190$ {0,1}\u00b2\u2075\u2076")
    wn = f.src("wn", "n\u2081 \u2190$ {0,1}\u2079\u2076")
    wrap = f.box("wrap", "E", "AES-256-GCM", left=["m"], top=["k"], bottom=["iv"], out=["c", "t"])
    f.wire(dek, wrap, "m")
    f.wire(kek, wrap, "k")
    f.wire(wn, wrap, "iv")
    m = f.src("m", "m = \u201cpatient 4711\u201d")
    n = f.src("n", "n\u2082 \u2190$ {0,1}\u2079\u2076")
    ad = f.src("ad", "ad = \u201crecord 4711\u201d")
    e = f.box("enc", "E", "AES-256-GCM", left=["m"], top=["k"], bottom=["iv", "aad"], out=["c", "t"])
    f.wire(m, e, "m")
    f.wire(dek, e, "k")
    f.wire(n, e, "iv")
    f.wire(ad, e, "aad")
    unwrap = f.box("unwrap", "D", "AES-256-GCM", left=["c"], top=["k"], bottom=["iv", "tag"], out=["m"])
    f.wire(wrap, unwrap, "c", "c")
    f.wire(kek, unwrap, "k")
    f.wire(wn, unwrap, "iv")
    f.wire(wrap, unwrap, "tag", "t")
    d = f.box("dec", "D", "AES-256-GCM", left=["c"], top=["k"], bottom=["iv", "aad", "tag"], out=["m"])
    f.wire(e, d, "c", "c")
    f.wire(unwrap, d, "k", "m")
    f.wire(n, d, "iv")
    f.wire(ad, d, "aad")
    f.wire(e, d, "tag", "t")
    f.wire(d, f.show("sm", "m\u2032 = \u201cpatient 4711\u201d"), out="m")
    return f


FIGURES = [encrypt_then_mac, gcm_roundtrip, ecdh_hkdf, hybrid_kem, pbkdf2_keywrap, pkcs12, rsa_pss,
           signature_chain, tls13_schedule, hkdf_schedule, sign_then_encrypt, ecies_like, signed_dh,
           argon_aead, x3dh, noise_handshake, file_encryption, wpa2, totp, jwt_es256, kem_dem, tls12_key_block,
           ssh_kdf, peppered_hash, envelope]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for make in FIGURES:
        f = make()
        with open(os.path.join(out, f.name + ".json"), "w", encoding="utf-8") as file:
            json.dump(f.json(), file, ensure_ascii=False, indent=1)
            file.write("\n")


if __name__ == "__main__":
    main()
