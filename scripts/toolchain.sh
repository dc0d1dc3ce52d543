#!/usr/bin/env bash
# Shared by scripts/run and scripts/test: decides whether this host can build
# Tembrix itself, and otherwise prepares and enters a Debian 13 root that can.
set -euo pipefail

TEMBRIX_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Everything the root needs; changing this list makes a new root.
TEMBRIX_PACKAGES="g++ cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev qt6-qpa-plugins \
libssl-dev openssl openssl-provider-legacy python3 nodejs xvfb xauth fonts-dejavu-core fonts-liberation \
clang-format-19 librsvg2-bin"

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

# The user's home folder: HOME, or the account's when HOME is not set.
user_home() {
    if [ -n "${HOME:-}" ]; then
        printf '%s\n' "$HOME"
    else
        getent passwd "$(id -u)" | cut -d: -f6
    fi
}

# Whether a folder of the host can be shown inside the root at its own path: anything but the
# root's own system folders and what lies in them. The host's /tmp is shown whole.
own_path_in_root() { # folder
    local top
    [ -n "$1" ] && [ -d "$1" ] && [ "${1#/}" != "$1" ] && [ "$1" != / ] || return 1
    top=${1#/}
    top=${top%%/*}
    case $top in
        bin | boot | dev | etc | lib | lib32 | lib64 | libx32 | proc | run | sbin | src | sys | usr | var) return 1 ;;
    esac
}

# in_toolchain COMMAND...: runs COMMAND with the checkout as its working
# directory, natively or inside the root. TEMBRIX_START_DIR tells it the folder the
# user started from, where the application starts.
#
# Inside the root the user's files stay on the host: the home folder and the start folder
# are shown at their own paths, HOME is the user's, the host's /tmp is the root's, and the
# root itself is read-only, so that nothing saved can land in it.
in_toolchain() {
    local start home
    start=$(realpath -s "$PWD")
    if ! use_root; then
        (export TEMBRIX_START_DIR=$start && cd "$TEMBRIX_SRC" && "$@")
        return
    fi
    home=$(user_home)
    [ -z "$home" ] || home=$(realpath -sm "$home")
    ensure_root
    local root=$TEMBRIX_ROOT
    # A folder under another one, or under /tmp, needs no mount of its own.
    local mount_home="" mount_start="" inner_home=/tmp
    if [ "${home#/tmp/}" != "$home" ] || [ "$home" = /tmp ]; then
        inner_home=$home
    elif own_path_in_root "$home"; then
        inner_home=$home
        mount_home=$home
    else
        say "The home folder '${home:-(none)}' cannot be shown inside the toolchain; its HOME is /tmp"
    fi
    if [ "${start#/tmp/}" != "$start" ] || [ "$start" = /tmp ]; then
        :
    elif [ -n "$mount_home" ] && { [ "$start" = "$mount_home" ] || [ "${start#"$mount_home"/}" != "$start" ]; }; then
        :
    elif own_path_in_root "$start"; then
        mount_start=$start
        if [ -n "$mount_home" ] && [ "${mount_home#"$start"/}" != "$mount_home" ]; then
            mount_home="" # shown within the start folder
        fi
    else
        start=$inner_home
    fi
    mkdir -p "$root/src"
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
    TEMBRIX_PYTHON=$python TEMBRIX_PYTHON_PREFIXES=$prefixes TEMBRIX_XAUTHORITY=${XAUTHORITY:-$home/.Xauthority} \
        unshare -m --propagation private /bin/bash -c '
        set -e
        root=$1; src=$2; mount_home=$3; mount_start=$4; inner_home=$5; start=$6; shift 6
        # Mount points first, while the root can still be written.
        for folder in "$mount_home" "$mount_start" $TEMBRIX_PYTHON_PREFIXES; do
            [ -z "$folder" ] || mkdir -p "$root$folder"
        done
        # The cookie of the display, where X clients in the root look for it.
        xauthority=""
        if [ -n "${DISPLAY:-}" ] && [ -f "$TEMBRIX_XAUTHORITY" ]; then
            xauthority=/run/tembrix.Xauthority
            touch "$root$xauthority"
        fi
        cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
        mount --bind "$root" "$root"
        mount -o remount,bind,ro "$root"
        mount --bind "$src" "$root/src"
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        mount --rbind /tmp "$root/tmp"
        for folder in "$mount_home" "$mount_start"; do
            [ -z "$folder" ] || mount --rbind "$folder" "$root$folder"
        done
        for prefix in $TEMBRIX_PYTHON_PREFIXES; do
            mount --bind "$prefix" "$root$prefix"
            mount -o remount,bind,ro "$root$prefix"
        done
        [ -z "$xauthority" ] || mount --bind "$TEMBRIX_XAUTHORITY" "$root$xauthority"
        exec chroot "$root" /usr/bin/env -i HOME="$inner_home" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            LANG=C.UTF-8 TERM="${TERM:-dumb}" DISPLAY="${DISPLAY:-}" ${xauthority:+XAUTHORITY=$xauthority} CI="${CI:-}" \
            TEMBRIX_JOBS="${TEMBRIX_JOBS:-}" TEMBRIX_BUILD_DIR="${TEMBRIX_BUILD_DIR:-}" TEMBRIX_PYTHON="$TEMBRIX_PYTHON" \
            TEMBRIX_START_DIR="$start" /bin/bash -c "cd /src && exec \"\$@\"" bash "$@"
    ' bash "$root" "$TEMBRIX_SRC" "$mount_home" "$mount_start" "$inner_home" "$start" "$@"
}
