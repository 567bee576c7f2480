#!/usr/bin/env bash
# The installed tree: `cmake --install` into a temporary prefix gives a program that runs from
# there, finds its assets beside itself and carries the third-party notices; the .tar.gz that
# CPack makes holds the same tree.
set -euo pipefail
BUILD="$(cd "${1:?usage: tst_install.sh <build dir>}" && pwd)"
WORK="$(mktemp -d)"
SCREEN=""
finish() {
    [ -n "$SCREEN" ] && kill -KILL "$SCREEN" 2>/dev/null || true
    rm -rf "$WORK"
}
trap finish EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }


PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" > "$WORK/install.log" 2>&1 \
    || { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }
PROGRAM="$PREFIX/bin/guest-screen"
[ -x "$PROGRAM" ] || fail "no program at $PROGRAM"
[ -s "$PREFIX/bin/THIRD_PARTY_NOTICES.txt" ] || fail "no third-party notices beside the program"
for name in Qt rabbitmq-c libqrencode zint Boost QtKeychain nlohmann-json; do
    grep -q "$name" "$PREFIX/bin/THIRD_PARTY_NOTICES.txt" || fail "the notices do not name $name"
done
[ -s "$PREFIX/bin/assets/build_config.json" ] || fail "no assets beside the program"
[ -d "$PREFIX/bin/assets/fonts" ] || fail "no fonts among the installed assets"

# Run from somewhere else, with nothing pointing at the source tree: what it needs comes from
# the installed tree.
HOME_DIR="$WORK/home"
mkdir -p "$HOME_DIR"
cd "$WORK"
unset GS_ASSETS_DIR GS_SOURCE_DIR GUEST_SCREEN_SETTINGS GUEST_SCREEN_TEST_CRASH
export GUEST_SCREEN_HOME="$HOME_DIR" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software

# The technician's first commands answer from the installed tree, without a display.
VERSION_OUT="$(timeout 10 "$PROGRAM" --version)" || fail "--version did not exit 0"
echo "$VERSION_OUT" | grep -q "guest-screen" || fail "--version names no program: $VERSION_OUT"
CODE=0
timeout 10 "$PROGRAM" --check-config > "$WORK/check.txt" 2>&1 || CODE=$?
[ "$CODE" -le 1 ] || fail "--check-config ended with $CODE"
grep -q "sentry" "$WORK/check.txt" || fail "--check-config lists no settings"

"$PROGRAM" > "$WORK/screen.out" 2>&1 &
SCREEN=$!
LOG="$HOME_DIR/logs/guest-screen.log"
for _ in $(seq 1 300); do
    [ -s "$LOG" ] && grep -q "Первый кадр" "$LOG" && break
    kill -0 "$SCREEN" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$SCREEN" 2>/dev/null || { tail -50 "$WORK/screen.out" >&2; fail "the installed program ended by itself"; }
kill -TERM "$SCREEN"
wait "$SCREEN" || true
SCREEN=""
[ -s "$LOG" ] || fail "the installed program wrote no diagnostic log"
grep -q "Первый кадр" "$LOG" || { tail -40 "$LOG" >&2; fail "no first frame: the QML did not load"; }
grep -q "успешно загружен" "$LOG" \
    || { tail -40 "$LOG" >&2; fail "no asset was loaded"; }
if grep -q "Failed load assets\|Ошибка при загрузке файла" "$LOG"; then
    grep "Failed load assets\|Ошибка при загрузке файла" "$LOG" >&2
    fail "the installed program misses assets"
fi

# The package holds the same tree.
if command -v cpack > /dev/null; then
    (cd "$BUILD" && cpack -G TGZ -B "$WORK/package" > "$WORK/cpack.log" 2>&1) \
        || { tail -20 "$WORK/cpack.log" >&2; fail "cpack failed"; }
    ARCHIVE="$(ls "$WORK"/package/guest-screen-*.tar.gz 2>/dev/null | head -1)"
    [ -n "$ARCHIVE" ] || fail "cpack made no .tar.gz"
    LISTING="$(tar -tzf "$ARCHIVE")"
    for entry in bin/guest-screen bin/THIRD_PARTY_NOTICES.txt bin/assets/build_config.json; do
        echo "$LISTING" | grep -q "/$entry\$" || fail "the package lacks $entry"
    done
fi
echo "PASS: the installed tree runs and finds its assets"
