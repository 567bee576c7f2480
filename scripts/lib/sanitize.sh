# The extra CI stages of scripts/test.sh, in build/asan with clang (so every change also
# compiles with a second compiler, warnings as errors):
#   GS_SANITIZE=1  the libraries and the tests that do not load the QML application, built with
#                  AddressSanitizer + UndefinedBehaviorSanitizer, and run;
#   GS_FUZZ=1      the libFuzzer targets of fuzz/: every seed and kept crash replayed (with the
#                  tests above), then each target fuzzed for GS_FUZZ_SECONDS (default 10).
# Both are on; GS_SANITIZE=0 GS_FUZZ=0 ./scripts/test.sh runs the main suite alone.
GS_SANITIZE="${GS_SANITIZE:-1}"
GS_FUZZ="${GS_FUZZ:-1}"
GS_FUZZ_SECONDS="${GS_FUZZ_SECONDS:-10}"
SAN_DIR="${SAN_DIR:-build/asan}"
# The QML application's tests (label qml) run in the main build only: their Qt Quick scene
# graph is not instrumented and doubles the build. The simulator's own tests stay there too.
# The fault suite (label faults) measures recovery times against the real broker: it runs in
# the main build, where the timings it reports mean something.
SAN_EXCLUDE_LABELS="qml|e2e|style|scripts|faults"
SAN_EXCLUDE_TESTS="^tst_Sim"

sanitize_wanted() { [ "$GS_SANITIZE" != "0" ] || [ "$GS_FUZZ" != "0" ]; }

sanitize_env() {
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
}

sanitize_build() {
    sanitize_wanted || return 0
    local fuzz=OFF
    [ "$GS_FUZZ" != "0" ] && fuzz=ON
    # Unoptimised with line tables only: the sanitizers' reports keep file and line, and the
    # second build costs CI about half of the first. The application's libraries are shared
    # here: statically linked, each instrumented test program carried its own 70-95 MB copy of
    # them (gigabytes in all).
    cmake -S . -B "$SAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O0" -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
        -DGS_LIBRARY_TYPE=SHARED -DGS_SANITIZE=ON -DGS_FUZZ=$fuzz \
        -DGS_BUILD_BENCH=OFF -DGS_WERROR=ON >/dev/null
    # Some tests are extra runs of another test's program: build the programs that exist.
    local targets=()
    if [ "$GS_SANITIZE" != "0" ]; then
        mapfile -t targets < <(ctest --test-dir "$SAN_DIR" -N -LE "$SAN_EXCLUDE_LABELS" \
            -E "$SAN_EXCLUDE_TESTS" | sed -n 's/^ *Test *#[0-9]*: \(tst_[A-Za-z0-9_]*\)$/\1/p' \
            | sort -u | comm -12 - <(ninja -C "$SAN_DIR" -t targets all | sed -n 's/^\(tst_[A-Za-z0-9_]*\): .*/\1/p' | sort -u))
    fi
    # The program itself (the view libraries and the QML modules) only on request
    # (GS_SANITIZE_PROGRAM=1): none of the tests run here uses it, its tests run in the main
    # build, and compiling it again under clang was a fifth of this stage on two cores.
    [ "$GS_SANITIZE" != "0" ] && [ "${GS_SANITIZE_PROGRAM:-0}" = "1" ] && targets+=(guest-screen)
    [ "$fuzz" = "ON" ] && targets+=(gs_fuzz)
    cmake --build "$SAN_DIR" --target "${targets[@]}"
}

sanitize_test() {
    sanitize_wanted || return 0
    sanitize_env
    local args=(-LE "$SAN_EXCLUDE_LABELS" -E "$SAN_EXCLUDE_TESTS")
    if [ "$GS_SANITIZE" = "0" ]; then
        args=(-L fuzz)
    elif [ "$GS_FUZZ" = "0" ]; then
        args=(-LE "$SAN_EXCLUDE_LABELS|fuzz" -E "$SAN_EXCLUDE_TESTS")
    fi
    (cd "$SAN_DIR" && ctest --output-on-failure --no-tests=error -j1 "${args[@]}")
}

fuzz_run() {
    [ "$GS_FUZZ" != "0" ] || return 0
    sanitize_env
    local work="$SAN_DIR/fuzz-work" failed=0
    rm -rf "$work"
    for seeds in fuzz/corpus/*/; do
        local target
        target="$(basename "$seeds")"
        mkdir -p "$work/$target"
        echo "fuzz: $target for ${GS_FUZZ_SECONDS}s"
        # New inputs go to the work folder, never into the tree.
        if ! "$SAN_DIR/fuzz/$target" -max_total_time="$GS_FUZZ_SECONDS" -timeout=10 \
            -rss_limit_mb=2048 -print_final_stats=0 -artifact_prefix="$work/$target-" \
            "$work/$target" "$seeds" >"$work/$target.log" 2>&1; then
            tail -n 60 "$work/$target.log"
            echo "fuzz: $target failed; keep the input as a test case:" \
                "cp $work/$target-crash-* fuzz/regressions/$target/"
            failed=1
        fi
    done
    return $failed
}
