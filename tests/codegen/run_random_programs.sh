#!/usr/bin/env bash
# Runs the programs that a TestRandomProjects run kept (TEMBRIX_RANDOM_DIR) with this host's
# compiler, OpenSSL and Python, and writes their outcomes where TEMBRIX_RANDOM_REPLAY reads them:
#   run_random_programs.sh cpp <kept folder> <outcome folder>
#   run_random_programs.sh python <kept folder> <outcome folder> [python]
# Each program leaves <name>.out, <name>.err and <name>.status (its exit status, "crash" for a
# signal, "build" when the C++ source did not build); "runtime" names OpenSSL's 3.x minor release
# or the package's major release.
set -euo pipefail
kind=${1:?usage: run_random_programs.sh cpp|python <kept folder> <outcome folder> [python]}
kept=$(cd "${2:?}" && pwd)
mkdir -p "${3:?}"
outcomes=$(cd "$3" && pwd)
jobs=${TEMBRIX_JOBS:-2}

run_cpp() { # source outcomes
    local source=$1 name binary status
    name=$(basename "$source")
    binary=$2/${name%.cpp}
    if ! c++ -std=c++17 -Wall -Wextra -Werror -fsanitize=address,undefined -fno-sanitize-recover=undefined \
        -fno-omit-frame-pointer "$source" -o "$binary" -lcrypto 2>"$2/$name.err"; then
        echo build >"$2/$name.status"
        return
    fi
    status=0
    ASAN_OPTIONS=detect_leaks=1 "$binary" >"$2/$name.out" 2>"$2/$name.err" || status=$?
    [ "$status" -lt 128 ] || status=crash
    echo "$status" >"$2/$name.status"
}

run_python() { # python script outcomes
    local name status=0
    name=$(basename "$2")
    PYTHONIOENCODING=utf-8 PYTHONDONTWRITEBYTECODE=1 "$1" -W error "$2" >"$3/$name.out" 2>"$3/$name.err" || status=$?
    [ "$status" -lt 128 ] || status=crash
    echo "$status" >"$3/$name.status"
}
export -f run_cpp run_python

case $kind in
cpp)
    printf '#include <openssl/opensslv.h>\nOPENSSL_VERSION_MINOR\n' | c++ -E -x c++ - | tail -n 1 |
        sed 's/^/cpp /' >"$outcomes/runtime"
    printf '%s\n' "$kept"/cpp_*.cpp | xargs -P "$jobs" -I{} bash -c 'run_cpp "$1" "$2"' _ {} "$outcomes"
    ;;
python)
    python=${4:-python3}
    "$python" -c 'import cryptography; print("python", cryptography.__version__.split(".")[0])' >"$outcomes/runtime"
    printf '%s\n' "$kept"/python_*.py | xargs -P "$jobs" -I{} bash -c 'run_python "$1" "$2" "$3"' _ "$python" {} \
        "$outcomes"
    ;;
*)
    echo "usage: run_random_programs.sh cpp|python <kept folder> <outcome folder> [python]" >&2
    exit 2
    ;;
esac
