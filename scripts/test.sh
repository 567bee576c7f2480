#!/usr/bin/env bash
# Sets up, builds (warnings are errors) and runs the whole test suite headless, starting and
# stopping the servers the tests need. Exits 0 only when every test passed.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
./scripts/setup.sh

DIR="build/test"
# No debug information: the tests report file and line themselves, a crash's stack names its
# functions from the symbol table, and two hundred statically linked test programs would
# otherwise take gigabytes of the CI machine's disk.
# lld links the two hundred test programs several times faster than the default linker.
LINKER=()
command -v ld.lld >/dev/null && LINKER=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g0 -DGS_WERROR=ON \
    "${LINKER[@]}" >/dev/null
cmake --build "$DIR"
source "$ROOT/scripts/lib/sanitize.sh"
sanitize_build

export QT_QPA_PLATFORM=offscreen
export QT_QUICK_BACKEND=software
export QT_QUICK_CONTROLS_STYLE=Basic
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

source "$ROOT/scripts/lib/broker.sh"
cleanup() { broker_stop; }
trap cleanup EXIT
broker_start

cd "$DIR"
# Integration tests share one broker; run everything one at a time (2 cores) and show
# the output of any test that fails.
ctest --output-on-failure --no-tests=error -j1
cd "$ROOT"
sanitize_test
fuzz_run
