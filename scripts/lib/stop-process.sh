# Sourced by the scripts that start a program of their own and must leave
# nothing running behind them.

# stop_process PID SECONDS: asks politely (SIGTERM), waits up to SECONDS
# (0: not at all), then ends it hard: the embedded engine catches SIGTERM,
# and a program may sit in a modal box.
stop_process() {
  local pid=$1 seconds=$2
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq $((seconds * 20))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
