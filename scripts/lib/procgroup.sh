# Background programs in process groups of their own, so that stopping one stops everything
# it started too (xvfb-run, for one, leaves Xvfb and the program running when only its shell
# is killed).
#
#   group_start CMD ARGS...   starts CMD in the background in a new process group (session);
#                             its pid, which is also the group id, goes to GROUP_PID
#   group_stop PID            TERM to the whole group, then KILL to what is left after 5 s

group_start() {
    # In a non-interactive shell a background child is no group leader, so setsid makes the
    # new session in place and execs CMD: $! is CMD's pid and the group's id.
    setsid "$@" &
    GROUP_PID=$!
}

group_alive() {
    kill -0 -- "-$1" 2>/dev/null
}

group_stop() {
    local pid="$1"
    [ -n "$pid" ] || return 0
    kill -TERM -- "-$pid" 2>/dev/null || return 0
    for _ in $(seq 1 50); do
        group_alive "$pid" || return 0
        sleep 0.1
    done
    kill -KILL -- "-$pid" 2>/dev/null || true
}
