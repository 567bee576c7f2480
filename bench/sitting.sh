#!/usr/bin/env bash
# Every benchmark of bench/README.md's summary, one after another in one sitting, from a Release
# build without the tests, with a RabbitMQ node of the sitting's own on loopback (its own name,
# ports, data and cookie; the test suite's broker is not touched). Prints the load average
# before each benchmark; the whole output goes to build/release/sitting.log as well.
#   bench/sitting.sh [--no-build]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
DIR="build/release"
if [ "${1:-}" != "--no-build" ]; then
    cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGS_BUILD_TESTS=OFF >/dev/null
    cmake --build "$DIR" >/dev/null
fi
B="$ROOT/$DIR/bench"
LOG="$ROOT/$DIR/sitting.log"

NODE_DIR="$(mktemp -d)"
export RABBITMQ_NODENAME="gssitting$$@localhost"
export RABBITMQ_NODE_IP_ADDRESS=127.0.0.1
export RABBITMQ_NODE_PORT="${GS_SITTING_PORT:-25699}"
export RABBITMQ_DIST_PORT=$((RABBITMQ_NODE_PORT + 1))
export RABBITMQ_MNESIA_BASE="$NODE_DIR/mnesia"
export RABBITMQ_LOG_BASE="$NODE_DIR/log"
export RABBITMQ_PID_FILE="$NODE_DIR/rabbit.pid"
export RABBITMQ_ENABLED_PLUGINS_FILE="$NODE_DIR/enabled_plugins"
export RABBITMQ_SERVER_ADDITIONAL_ERL_ARGS="-kernel inet_dist_use_interface {127,0,0,1}"
echo "[]." >"$RABBITMQ_ENABLED_PLUGINS_FILE"
# The tools themselves: the wrappers on the path switch to the rabbitmq user, which cannot
# read this sitting's folder.
RMQ=/usr/lib/rabbitmq/bin
[ -x "$RMQ/rabbitmq-server" ] || RMQ="$(dirname "$(command -v rabbitmq-server)")"
stop_node() {
    HOME="$NODE_DIR" "$RMQ/rabbitmqctl" -n "$RABBITMQ_NODENAME" stop "$RABBITMQ_PID_FILE" >/dev/null 2>&1 || true
    rm -rf "$NODE_DIR"
}
trap stop_node EXIT
HOME="$NODE_DIR" "$RMQ/rabbitmq-server" -detached >/dev/null 2>&1
HOME="$NODE_DIR" "$RMQ/rabbitmqctl" -n "$RABBITMQ_NODENAME" wait "$RABBITMQ_PID_FILE" --timeout 90 >/dev/null
export GS_AMQP_HOST=127.0.0.1 GS_AMQP_PORT="$RABBITMQ_NODE_PORT"

run() {
    echo "== $* (load: $(cut -d' ' -f1-3 /proc/loadavg))"
    "$@"
}
{
    echo "sitting $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, revision $(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
    run "$B/startup/bench_startup" --runs 5
    run "$B/startup/bench_startup" --runs 5 --xvfb
    run "$B/startup/bench_startup_parts"
    run "$B/footprint/bench_footprint"
    run "$B/soak/bench_soak" --hour
    run "$B/context_read/bench_context_read"
    run "$B/link_latency/bench_link_latency" --bursts 20
    run "$B/fleet/bench_fleet" --screens 200
} 2>&1 | tee "$LOG"
