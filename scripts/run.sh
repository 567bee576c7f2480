#!/usr/bin/env bash
# Sets up, builds (Release) and starts the guest screen full screen.
# Without a display it starts its own X server (Xvfb) so the program can still be seen
# through a screenshot; with GUEST_SCREEN_SETTINGS a settings file is used.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh Release
BIN="build/release/bin/guest-screen"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
    exec "$BIN" "$@"
fi
echo "run: no display found, starting the guest screen under Xvfb (1920x1080)"
export QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-software}"
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$BIN" "$@"
