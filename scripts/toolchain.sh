#!/usr/bin/env bash
# Shared by scripts/run and scripts/test: decides whether this host can build
# Tembrix itself, and otherwise prepares and enters a Debian 13 root that can.
set -euo pipefail

TEMBRIX_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Everything the root needs; changing this list makes a new root.
TEMBRIX_PACKAGES="g++ cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev qt6-qpa-plugins \
libssl-dev openssl openssl-provider-legacy python3 nodejs xvfb xauth fonts-dejavu-core fonts-liberation \
clang-format-19"

say() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }

version_at_least() { # have want
    [ "$(printf '%s\n%s\n' "$2" "$1" | sort -V | head -n1)" = "$2" ]
}

host_is_capable() {
    command -v cmake >/dev/null && command -v pkg-config >/dev/null && command -v c++ >/dev/null || return 1
    version_at_least "$(cmake --version | awk 'NR==1{print $3}')" 3.21 || return 1
    pkg-config --atleast-version=3.5.0 libcrypto || return 1
    pkg-config --atleast-version=6.4 Qt6Widgets Qt6Svg Qt6Test 2>/dev/null || return 1
    # The legacy provider ships separately on some distributions.
    local modules
    modules=$(pkg-config --variable=modulesdir libcrypto 2>/dev/null || true)
    [ -z "$modules" ] || [ -e "$modules/legacy.so" ] || return 1
}

# TEMBRIX_NATIVE=1 forces the host toolchain, TEMBRIX_NATIVE=0 the root.
use_root() {
    case "${TEMBRIX_NATIVE:-}" in
        1) return 1 ;;
        0) return 0 ;;
    esac
    ! host_is_capable
}

host_mirror() {
    local uri=""
    if [ -r /etc/apt/sources.list.d/debian.sources ]; then
        uri=$(awk '/^URIs:/ && $2 !~ /security/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
    fi
    if [ -z "$uri" ] && [ -r /etc/apt/sources.list ]; then
        uri=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }' /etc/apt/sources.list)
    fi
    [ -n "$uri" ] || { echo "No Debian mirror found in the host's apt sources" >&2; return 1; }
    printf '%s\n' "$uri"
}

# apt-get that waits while another install holds the package manager's locks, for up to
# ten minutes, instead of failing at once.
apt_get() {
    local log tries=0
    log=$(mktemp)
    while ! apt-get -o DPkg::Lock::Timeout=600 "$@" 2>"$log"; do
        if ! grep -q 'Could not get lock' "$log" || [ $((tries += 1)) -gt 120 ]; then
            cat "$log" >&2
            rm -f "$log"
            return 1
        fi
        say "Waiting for another package installation to finish"
        sleep 5
    done
    rm -f "$log"
}

root_dir() {
    local hash
    hash=$(printf '%s' "$TEMBRIX_PACKAGES" | sha256sum | cut -c1-12)
    printf '%s/root-%s\n' "${TEMBRIX_ROOT_CACHE:-/var/cache/tembrix}" "$hash"
}

ensure_root() {
    local root cache
    root=$(root_dir)
    cache=$(dirname "$root")
    mkdir -p "$cache"
    exec 9>"$cache/.lock"
    flock 9
    if [ ! -e "$root/.tembrix-complete" ]; then
        [ "$(id -u)" = 0 ] || { echo "Creating the toolchain root needs root rights" >&2; return 1; }
        if ! command -v debootstrap >/dev/null; then
            say "Installing debootstrap on the host"
            apt_get update -qq && apt_get install -y -qq --no-install-recommends debootstrap >/dev/null
        fi
        local mirror
        mirror=$(host_mirror)
        say "Creating the Debian 13 toolchain root in $root (about two minutes, once per machine)"
        rm -rf "$root.partial"
        debootstrap --variant=minbase --include="$(echo $TEMBRIX_PACKAGES | tr ' ' ',')" \
            trixie "$root.partial" "$mirror" > "$cache/debootstrap.log" 2>&1 || {
            tail -n 30 "$cache/debootstrap.log" >&2
            echo "debootstrap failed; the whole log is $cache/debootstrap.log" >&2
            return 1
        }
        remove_old_roots "$cache" "$(basename "$root")"
        rm -rf "$root"
        touch "$root.partial/.tembrix-complete"
        mv "$root.partial" "$root"
    fi
    # Held until this shell ends: no other run removes the root while it is in use.
    exec 8>"$cache/.use-$(basename "$root")"
    flock -s 8
    flock -u 9
    exec 9>&-
    TEMBRIX_ROOT=$root
}

# Removes the roots of other package lists, which new runs no longer use; a root that a
# running build or program still uses stays. Called with the cache lock held, so no run
# can start using a root meanwhile.
remove_old_roots() { # cache directory, name of the root to keep
    local cache=$1 keep=$2 old name
    for old in "$cache"/root-*; do
        [ -d "$old" ] || continue
        name=$(basename "$old")
        name=${name%.partial}
        [ "$name" = "$keep" ] && continue
        (
            flock -xn 7 || exit 0
            rm -rf "$old"
            rm -f "$cache/.use-$name"
        ) 7>"$cache/.use-$name" || true
    done
}

# in_toolchain COMMAND...: runs COMMAND with the checkout as its working
# directory, natively or inside the root.
in_toolchain() {
    if ! use_root; then
        (cd "$TEMBRIX_SRC" && "$@")
        return
    fi
    ensure_root
    local root=$TEMBRIX_ROOT
    mkdir -p "$root/src" "$root/tmp/.X11-unix"
    # The generated Python programs need 'cryptography' 48 or newer, which the root's own
    # Python lacks: a host Python that has it is mounted read-only at its own path.
    local python="" prefixes="" candidate
    for candidate in ${TEMBRIX_PYTHON:-} python3 python3.13 python3.12 python3.11 python3.10; do
        python=$("$candidate" -c 'import sys, cryptography
assert int(cryptography.__version__.split(".")[0]) >= 48
for path in sys.prefix, sys.base_prefix:
    assert path != "/" and not (path + "/").startswith("/usr/")
print(sys.executable, sys.prefix, sys.base_prefix, sep="\n")' 2>/dev/null) && break
        python=""
    done
    if [ -n "$python" ]; then
        prefixes=$(printf '%s\n' "$python" | sed -n '2,3p' | sort -u | tr '\n' ' ')
        python=$(printf '%s\n' "$python" | head -n1)
    fi
    # The mounts live only as long as this process.
    TEMBRIX_PYTHON=$python TEMBRIX_PYTHON_PREFIXES=$prefixes unshare -m --propagation private /bin/bash -c '
        set -e
        root=$1; src=$2; shift 2
        mount --bind "$src" "$root/src"
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        [ -d /tmp/.X11-unix ] && mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
        for prefix in $TEMBRIX_PYTHON_PREFIXES; do
            mkdir -p "$root$prefix"
            mount --bind "$prefix" "$root$prefix"
            mount -o remount,bind,ro "$root$prefix"
        done
        # The cookie of the display, where X clients in the root (HOME=/root) look for it.
        xauthority=${XAUTHORITY:-${HOME:-/root}/.Xauthority}
        if [ -n "${DISPLAY:-}" ] && [ -f "$xauthority" ]; then
            touch "$root/root/.Xauthority"
            mount --bind "$xauthority" "$root/root/.Xauthority"
        fi
        cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
        exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            LANG=C.UTF-8 TERM="${TERM:-dumb}" DISPLAY="${DISPLAY:-}" CI="${CI:-}" \
            TEMBRIX_JOBS="${TEMBRIX_JOBS:-}" TEMBRIX_BUILD_DIR="${TEMBRIX_BUILD_DIR:-}" TEMBRIX_PYTHON="$TEMBRIX_PYTHON" \
            /bin/bash -c "cd /src && exec \"\$@\"" bash "$@"
    ' bash "$root" "$TEMBRIX_SRC" "$@"
}
