#!/usr/bin/env python3
"""Writes the licence notices of the libraries Tembrix is built on, as installed in the
build root: the versions come from dpkg, the licence texts from the system's copies.
Run inside the toolchain:  source scripts/toolchain.sh; in_toolchain python3 tools/make_notices.py
"""
import subprocess
import sys

OUT = "src/app/resources/legal/THIRD_PARTY_NOTICES.txt"
RULE = "=" * 78


def version(package):
    text = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                          capture_output=True, text=True, check=True).stdout
    upstream = text.split(":")[-1].rsplit("-", 1)[0]
    if "really" in upstream:
        upstream = upstream.split("really")[-1]
    return upstream.split("+")[0].split("~")[0].removesuffix(".dfsg")


def licence(name):
    with open(f"/usr/share/common-licenses/{name}", encoding="utf-8") as f:
        return f.read().rstrip("\n")


def debian_copyright(package):
    with open(f"/usr/share/doc/{package}/copyright", encoding="utf-8", errors="replace") as f:
        return f.read().rstrip("\n")


qt = version("libqt6core6t64")
ssl = version("libssl3t64")

# The libraries Qt itself links on this system, with the licence their authors chose.
system_libraries = [
    ("zlib", "zlib1g", "Zlib"),
    ("PCRE2", "libpcre2-16-0", "BSD-3-Clause WITH PCRE2-exception"),
    ("double-conversion", "libdouble-conversion3", "BSD-3-Clause"),
    ("libb2 (BLAKE2)", "libb2-1", "CC0-1.0"),
    ("ICU", "libicu76", "Unicode-3.0"),
    ("HarfBuzz", "libharfbuzz0b", "MIT-Modern-Variant"),
    ("FreeType", "libfreetype6", "FTL OR GPL-2.0-or-later"),
    ("libpng", "libpng16-16t64", "libpng-2.0"),
    ("Fontconfig", "libfontconfig1", "HPND-sell-variant"),
    ("md4c", "libmd4c0", "MIT"),
    ("xkbcommon", "libxkbcommon0", "MIT"),
]

lines = []
add = lines.append
add("Third-party licences of Tembrix")
add("")
add("Tembrix is built on the libraries below; each is used under the licence named here.")
add("")
add(f"  - Qt {qt} (Core, Gui, Widgets, Svg): LGPL-3.0-only")
add(f"  - OpenSSL {ssl}: Apache-2.0")
for name, package, spdx in system_libraries:
    add(f"  - {name} {version(package)}: {spdx}")
add("")


def section(title, licence_name, website, usage, holders, body):
    add(RULE)
    add(title)
    add(RULE)
    add("")
    add(f"Licence: {licence_name}")
    add(f"Website: {website}")
    add("")
    if usage:
        add(usage)
        add("")
    for holder in holders:
        add(holder)
    add("")
    add(body)
    add("")


section(f"Qt {qt}", "GNU Lesser General Public License, version 3", "https://www.qt.io/",
        "Tembrix links the Qt libraries dynamically, as shipped by the system; they can be "
        "replaced by any compatible build of the same version.",
        ["Copyright (C) The Qt Company Ltd. and other contributors."],
        licence("LGPL-3") + "\n\n" + "-" * 78 + "\n\nThe GNU Lesser General Public License "
        "supplements the GNU General Public License, version 3, which follows.\n\n" + licence("GPL-3"))
section(f"OpenSSL {ssl}", "Apache License, version 2.0", "https://www.openssl.org/",
        "Every cryptographic computation of Tembrix is done by the OpenSSL libcrypto library, "
        "with its default and legacy providers.",
        ["Copyright (c) 1998-2025 The OpenSSL Project Authors.",
         "Copyright (c) 1995-1998 Eric A. Young, Tim J. Hudson."],
        licence("Apache-2.0"))
for name, package, spdx in system_libraries:
    section(f"{name} {version(package)}", spdx, "see the copyright record below",
            "Used by Qt on this system.", [],
            "The copyright record of the distribution's package, with the full licence text:\n\n"
            + debian_copyright(package))

text = "\r\n".join(line.rstrip() for line in "\n".join(lines).split("\n")) + "\r\n"
with open(OUT, "w", encoding="utf-8", newline="") as f:
    f.write(text)
print(f"{OUT}: {len(text.encode('utf-8'))} bytes", file=sys.stderr)
