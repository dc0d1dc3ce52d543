#!/usr/bin/env bash
# Configures and builds one flavour of Tembrix; runs inside the toolchain.
#   build.sh test  — sanitizer build, then every test through CTest
#   build.sh app   — optimised build of the application
set -euo pipefail
mode=${1:?usage: build.sh test|app}
shift || true
say() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }

jobs=${TEMBRIX_JOBS:-$(nproc)}
where=native
[ "$PWD" = /src ] && where=root
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

case "$mode" in
test)
    dir=${TEMBRIX_BUILD_DIR:-build/$where-sanitize}
    say "Configuring the sanitizer build in $dir"
    cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DTEMBRIX_SANITIZE=ON >/dev/null
    say "Building ($jobs jobs)"
    cmake --build "$dir" --parallel "$jobs"
    say "Testing"
    export QT_QPA_PLATFORM=offscreen
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
    export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" "$@"
    ;;
app)
    dir=${TEMBRIX_BUILD_DIR:-build/$where-release}
    say "Configuring the application build in $dir"
    cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    say "Building ($jobs jobs)"
    cmake --build "$dir" --parallel "$jobs" --target tembrix
    app=$(cd "$dir" && pwd)/src/app/tembrix
    # Built in the checkout, run in the folder the user started from.
    [ -z "${TEMBRIX_START_DIR:-}" ] || cd "$TEMBRIX_START_DIR"
    say "Starting Tembrix in $PWD"
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" = "" ]; then
        if command -v xvfb-run >/dev/null; then
            say "No display is set: running under Xvfb (display :99)"
            exec xvfb-run -n 99 -s "-screen 0 1600x1000x24" "$app" "$@"
        fi
        echo "No display is set and Xvfb is not installed" >&2
        exit 1
    fi
    exec "$app" "$@"
    ;;
*)
    echo "usage: build.sh test|app" >&2
    exit 2
    ;;
esac
