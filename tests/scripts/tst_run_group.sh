#!/usr/bin/env bash
# scripts/run.sh's way of stopping what it started: a TERM to the script stops the whole
# process group of each program, also the processes that program started itself (as
# xvfb-run starts Xvfb and the guest screen), not only the program's own process.
set -euo pipefail
ROOT="${1:?usage: tst_run_group.sh <source dir>}"
WORK="$(mktemp -d)"
RUNNER=""
GROUP=""
# Whatever happens, nothing of this test outlives it.
finish() {
    [ -n "$RUNNER" ] && kill -KILL "$RUNNER" 2>/dev/null || true
    [ -n "$GROUP" ] && kill -KILL -- "-$GROUP" 2>/dev/null || true
    rm -rf "$WORK"
}
trap finish EXIT

# A stand-in for run.sh: starts a program that starts two more and waits, like xvfb-run,
# and cleans up on TERM the way run.sh does.
cat > "$WORK/runner.sh" <<SCRIPT
#!/usr/bin/env bash
set -euo pipefail
source "$ROOT/scripts/lib/procgroup.sh"
SCREEN_PID=""
cleanup() {
    trap - INT TERM EXIT
    group_stop "\$SCREEN_PID"
}
trap cleanup INT TERM EXIT
group_start bash -c 'sleep 600 & sleep 600 & wait'
SCREEN_PID=\$GROUP_PID
echo "\$SCREEN_PID" > "$WORK/group"
wait "\$SCREEN_PID" || true
SCRIPT
chmod +x "$WORK/runner.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
count_group() { pgrep -g "$1" | wc -l || true; }

"$WORK/runner.sh" &
RUNNER=$!
for _ in $(seq 1 100); do
    [ -s "$WORK/group" ] && break
    sleep 0.1
done
[ -s "$WORK/group" ] || fail "the runner never started its program"
GROUP="$(cat "$WORK/group")"
for _ in $(seq 1 100); do
    [ "$(count_group "$GROUP")" -ge 3 ] && break
    sleep 0.1
done
[ "$(count_group "$GROUP")" -ge 3 ] || fail "the program and its two children are not running"
[ "$GROUP" != "$(ps -o pgid= $$ | tr -d ' ')" ] || fail "the program shares the test's group"

kill -TERM "$RUNNER"
wait "$RUNNER" || true
for _ in $(seq 1 100); do
    [ "$(count_group "$GROUP")" -eq 0 ] && break
    sleep 0.1
done
LEFT="$(count_group "$GROUP")"
if [ "$LEFT" -ne 0 ]; then
    pkill -KILL -g "$GROUP" || true
    fail "$LEFT process(es) of the program's group outlived the runner"
fi
echo "PASS: the whole group stopped with the runner"
