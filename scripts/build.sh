#!/usr/bin/env bash
# Configures and builds one flavour of Tembrix; runs inside the toolchain.
#   build.sh test  — sanitizer build, then every test through CTest
#   build.sh app   — optimised build of the application
#   build.sh fuzz [project|keys [libFuzzer arguments]]
#                  — libFuzzer build of the fuzz targets (clang), then one of them on its corpus
set -euo pipefail
mode=${1:?usage: build.sh test|app|fuzz}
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
fuzz)
    dir=${TEMBRIX_BUILD_DIR:-build/$where-fuzz}
    clang=""
    for candidate in clang++-19 clang++; do
        command -v "$candidate" >/dev/null && { clang=$candidate; break; }
    done
    [ -n "$clang" ] || { echo "The fuzz build needs clang++" >&2; exit 1; }
    say "Configuring the fuzz build in $dir ($clang)"
    cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_CXX_COMPILER="$clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTEMBRIX_SANITIZE=ON -DTEMBRIX_FUZZ=ON -DTEMBRIX_WERROR=OFF -DTEMBRIX_BUILD_BENCH=OFF >/dev/null
    say "Building ($jobs jobs)"
    cmake --build "$dir" --parallel "$jobs" --target fuzz_project fuzz_keys
    [ $# -gt 0 ] || exit 0
    target=$1
    shift
    case "$target" in
    project) kinds=(json) ;;
    keys) kinds=(der bin hex) ;;
    *)
        echo "usage: build.sh fuzz [project|keys [libFuzzer arguments]]" >&2
        exit 2
        ;;
    esac
    # New inputs go to a corpus of the build, which starts from the seeds and the hostile files.
    corpus=$dir/corpus-$target
    mkdir -p "$corpus" "$dir/crashes-$target"
    cp -n tests/fuzz/corpus/"$target"/* "$corpus"/
    for kind in "${kinds[@]}"; do
        cp -n tests/hostile/*."$kind" "$corpus"/
    done
    export QT_QPA_PLATFORM=offscreen
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    for symbolizer in /usr/lib/llvm-19/bin/llvm-symbolizer "$(command -v llvm-symbolizer || true)"; do
        [ -x "$symbolizer" ] && { export ASAN_SYMBOLIZER_PATH=$symbolizer; break; }
    done
    say "Fuzzing $target (new inputs in $corpus, failures in $dir/crashes-$target)"
    exec "$dir/tests/fuzz/fuzz_$target" -max_total_time=600 -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$dir/crashes-$target/" "$@" "$corpus"
    ;;
*)
    echo "usage: build.sh test|app|fuzz" >&2
    exit 2
    ;;
esac
