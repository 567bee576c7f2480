#!/usr/bin/env bash
# Sets up, builds (Release) and shows the guest screen doing its job on this machine: starts
# RabbitMQ (unless it is running), the point-of-sale simulator playing the order life cycle in
# a loop, and the guest screen paired with it. Ctrl-C stops everything this script started.
#
#   scripts/run.sh              full screen; under Xvfb when there is no display
#   scripts/run.sh --windowed   a 1280x720 window on the desktop
#   scripts/run.sh --no-sim     only the guest screen, with the settings file of
#                               GUEST_SCREEN_SETTINGS (real services)
#   scripts/run.sh --no-arg     a fresh guest screen (no launch argument, nothing stored)
#                               paired by typing the simulator's code into its dialog
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"

WINDOWED=0
WITH_SIM=1
NO_ARG=0
for arg in "$@"; do
    case "$arg" in
        --windowed) WINDOWED=1 ;;
        --no-sim) WITH_SIM=0 ;;
        --no-arg) NO_ARG=1 ;;
        -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
        *) echo "run: unknown option $arg" >&2; exit 2 ;;
    esac
done

./scripts/setup.sh
./scripts/build.sh Release -DGS_BUILD_TESTS=OFF
BIN_DIR="$ROOT/build/release/bin"

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

source "$ROOT/scripts/lib/broker.sh"
source "$ROOT/scripts/lib/procgroup.sh"
SIM_PID=""
SCREEN_PID=""
TYPIST_PID=""
XVFB_PID=""
# Each program runs in a process group of its own: stopping the group also stops what it
# started (Xvfb and the guest screen under xvfb-run).
cleanup() {
    trap - INT TERM EXIT
    [ -n "$TYPIST_PID" ] && kill "$TYPIST_PID" 2>/dev/null || true
    group_stop "$SCREEN_PID"
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    group_stop "$SIM_PID"
    wait 2>/dev/null || true
    broker_stop
}
trap cleanup INT TERM EXIT

ARGS=()
if [ "$WITH_SIM" = "1" ]; then
    broker_start
    RUN_DIR="$(mktemp -d /tmp/guest-screen-run.XXXXXX)"
    # The screen's own defaults already point at the simulator; the file makes that explicit.
    cat > "$RUN_DIR/guest-screen.ini" <<'EOF'
[services]
authUrl=http://127.0.0.1:8765/auth
payloadsUrl=http://127.0.0.1:8765/payloads
terminalsUrl=http://127.0.0.1:8765/terminals

[loki]
url=http://127.0.0.1:8765/loki/api/v1/push/mobile
user=guest-screen

[sentry]
dsn=http://public@127.0.0.1:8765/1
EOF
    export GUEST_SCREEN_SETTINGS="$RUN_DIR/guest-screen.ini"
    group_start "$BIN_DIR/guest-screen-sim" --images "$BIN_DIR/sim-images" --quiet \
        --scenario full-order --scenario anonymous-qr --scenario promotions \
        --scenario long-order
    SIM_PID=$GROUP_PID
    for _ in $(seq 1 100); do
        if curl -sf http://127.0.0.1:8765/sim/state >/dev/null 2>&1; then
            break
        fi
        sleep 0.1
    done
    if [ "$NO_ARG" = "1" ]; then
        # A fresh screen: a HOME of its own, so no payload stored by an earlier run pairs it.
        export HOME="$RUN_DIR/home"
        export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
        mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
        SIM_CODE="$(curl -sf http://127.0.0.1:8765/sim/state | grep -o '"codes": *\[ *"[^"]*"' | grep -o '"[^"]*"$' | tr -d '"' || true)"
        SIM_CODE="${SIM_CODE:-123456}"
        echo "run: no launch argument: the screen opens its connection dialog; the simulator's code is $SIM_CODE (settings PIN 1234)"
    else
        # The plug-in payload of the simulator's terminal pairs the screen at once.
        ARGS+=('{"connection":{"terminal_id":"pos-terminal-1","component_name":"iiko-plugin"},"terminal_info":{"terminal":{"id":"pos-terminal-1","name":"Касса 1"},"terminal_group":{"id":"group-1","name":"Основной зал"},"restaurant":{"name":"Симулятор","company_name":"ООО «Симулятор»","address":"ул. Тестовая, 1"}}}')
    fi
fi

# Types the simulator's code into the connection dialog and confirms, with real key events,
# once the screen has opened the dialog (its log says so).
type_code() {
    local log="$1" windows=""
    for _ in $(seq 1 300); do
        grep -q 'Открыт диалог \[connect\]' "$log" 2>/dev/null && break
        sleep 0.2
    done
    sleep 1
    windows="$(xdotool search --name '^Guest screen$' 2>/dev/null || true)"
    for w in $windows; do xdotool windowfocus --sync "$w" 2>/dev/null || true; done
    echo "run: typing the code $SIM_CODE and Enter"
    xdotool type --delay 150 "$SIM_CODE"
    sleep 0.5
    xdotool key Return
    for _ in $(seq 1 150); do
        grep -q 'Подтверждение подключения' "$log" 2>/dev/null && break
        sleep 0.2
    done
    sleep 1.5
    echo "run: confirming the restaurant with Enter"
    for w in $windows; do xdotool windowfocus --sync "$w" 2>/dev/null || true; done
    xdotool key Return
}

if [ "$WINDOWED" = "1" ]; then
    export GUEST_SCREEN_WINDOWED=1
fi

if [ "$NO_ARG" = "1" ] && [ "$WITH_SIM" = "1" ]; then
    SCREEN_LOG="$RUN_DIR/screen.log"
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        # An X server of our own, so that the code can be typed into it.
        N=99
        while [ -e "/tmp/.X11-unix/X$N" ] || [ -e "/tmp/.X$N-lock" ]; do N=$((N + 1)); done
        echo "run: no display found, starting the guest screen under Xvfb :$N (1920x1080)"
        Xvfb ":$N" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$N"
        for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$N" ] && break; sleep 0.1; done
        export QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-software}"
    fi
    group_start "$BIN_DIR/guest-screen" 2> >(tee "$SCREEN_LOG" >&2)
    SCREEN_PID=$GROUP_PID
    if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
        type_code "$SCREEN_LOG" &
        TYPIST_PID=$!
    else
        echo "run: type the code $SIM_CODE into the dialog and press Enter twice"
    fi
    wait "$SCREEN_PID" || true
    group_stop "$SCREEN_PID"
    SCREEN_PID=""
    exit 0
elif [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
    group_start "$BIN_DIR/guest-screen" "${ARGS[@]}"
else
    echo "run: no display found, starting the guest screen under Xvfb (1920x1080);"
    echo "run: 'kill -USR1 <pid>' writes a screenshot into ~/Documents"
    export QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-software}"
    group_start xvfb-run -a -s "-screen 0 1920x1080x24" "$BIN_DIR/guest-screen" "${ARGS[@]}"
fi
SCREEN_PID=$GROUP_PID
wait "$SCREEN_PID" || true
# The screen ended by itself: anything it left in its group goes with it.
group_stop "$SCREEN_PID"
SCREEN_PID=""
