# RabbitMQ on 127.0.0.1 for the integration tests (no systemd on the test machines).
# broker_start exports GS_AMQP_HOST/PORT for the tests; broker_stop stops what it started.
BROKER_STARTED=0

broker_start() {
    if [ "${GS_SKIP_BROKER:-0}" = "1" ] || ! command -v rabbitmq-server >/dev/null; then
        echo "broker: not started"
        return 0
    fi
    export GS_AMQP_HOST=127.0.0.1
    export GS_AMQP_PORT=5672
    local node="rabbit@$(hostname -s)"
    local pidfile="/var/lib/rabbitmq/mnesia/${node}.pid"
    if rabbitmqctl -q status >/dev/null 2>&1; then
        echo "broker: already running"
        return 0
    fi
    rm -f "$pidfile"
    echo "broker: starting"
    RABBITMQ_NODE_IP_ADDRESS=127.0.0.1 rabbitmq-server -detached >/dev/null 2>&1
    rabbitmqctl wait "$pidfile" --timeout 90 >/dev/null
    BROKER_STARTED=1
    echo "broker: ready"
}

broker_stop() {
    if [ "$BROKER_STARTED" = "1" ]; then
        rabbitmqctl shutdown >/dev/null 2>&1 || true
        epmd -kill >/dev/null 2>&1 || true
        BROKER_STARTED=0
        echo "broker: stopped"
    fi
}
