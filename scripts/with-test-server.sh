#!/usr/bin/env bash
# Runs one test command against a Firebird 4 server of its own, then stops
# the server, whatever the command's outcome:
#
#   scripts/with-test-server.sh --runtime DIR --login-tool PATH -- COMMAND [ARG...]
#
# --runtime     the runtime built by scripts/build-firebird.sh (its bin/firebird
#               is the server)
# --login-tool  test_server_login from the build (writes the server's login)
# --database-alias NAME=FILE:SETTING
#               (any number) a databases.conf entry NAME for DIR/FILE with
#               one per-database SETTING, e.g.
#               LEGACY=corpus.fdb:DataTypeCompatibility = 3.0
# --short-login NAME
#               a second login, NAME, whose password has 16 hex digits (a
#               layer that cuts passwords at 20 bytes can use it); the
#               command sees it as NUMBENCH_SHORT_USER, NUMBENCH_SHORT_PASSWORD
#
# The server listens on 127.0.0.1 only, on a free port, with its own root,
# security database, lock and temporary directories in one temporary
# directory that goes away afterwards. Its SYSDBA password is made up for
# this run and reaches the command only as ISC_PASSWORD, never on a command
# line or in a file. The command sees NUMBENCH_TEST_SERVER=127.0.0.1/PORT:DIR
# (the test fixture creates its databases in DIR through the server) and
# ISC_USER=SYSDBA. Exit status: the command's, or 1 when the server does not
# come up. SIGTERM, SIGINT or SIGHUP end the command (within a second), the
# server and the directory; a kill -9 of this script ends them too.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/stop-process.sh"

runtime='' login_tool='' short_user=''
aliases=()
while [ $# -gt 0 ]; do
  case $1 in
    --runtime) runtime=$2; shift 2 ;;
    --login-tool) login_tool=$2; shift 2 ;;
    --database-alias) aliases+=("$2"); shift 2 ;;
    --short-login) short_user=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "with-test-server: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ -z "$runtime" ] || [ -z "$login_tool" ] || [ $# -eq 0 ]; then
  echo "usage: $0 --runtime DIR --login-tool PATH -- COMMAND [ARG...]" >&2
  exit 2
fi
if [ ! -x "$runtime/bin/firebird" ] || [ ! -f "$runtime/security4.fdb" ]; then
  echo "with-test-server: no server in $runtime (bin/firebird, security4.fdb); run scripts/setup.sh" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/numbench-server.XXXXXX")
server_pid='' command_pid=''

# Nothing outlives this script, however it ends. The server and the command
# get a signal from the kernel when this shell goes (setpriv --pdeathsig),
# and a guard removes the temporary directory once the shell's end of a pipe
# closes, which a kill -9 closes too. Only this shell holds that end: every
# program started below is given the pipe closed.
exec {guard}> >(trap '' INT TERM HUP; cat >/dev/null; sleep 0.3; rm -rf "$work")

stop_server() {
  stop_process "$server_pid" "${1:-10}"
  server_pid=''
}
cleanup() {
  stop_server "${1:-10}"
  rm -rf "$work"
}
# A signal ends the command at once, then the server: its databases go with
# the directory, so it is not waited for.
on_signal() {
  trap - INT TERM HUP
  if [ -n "$command_pid" ]; then
    stop_process "$command_pid" 1
  fi
  trap - EXIT
  cleanup 0
  exit "$1"
}
trap cleanup EXIT
trap 'on_signal 130' INT
trap 'on_signal 143' TERM
trap 'on_signal 129' HUP

show_server_log() {
  if [ -s "$work/root/firebird.log" ]; then
    echo "--- the server's firebird.log:" >&2
    tail -n 40 "$work/root/firebird.log" >&2
  fi
}

# The root the server reads its configuration, messages and plugins from.
# The plugins are copied, not linked: the plugin manager refuses a module
# whose real name differs from the one it asked for.
root="$work/root"
mkdir -p "$root" "$work/lock" "$work/tmp" "$work/databases"
for dir in plugins intl tzdata; do
  cp -r "$runtime/$dir" "$root/$dir"
done
cp "$runtime/firebird.msg" "$runtime/plugins.conf" "$runtime/security4.fdb" "$root/"
chmod u+w "$root/security4.fdb"
: > "$root/databases.conf"
for alias in ${aliases[@]+"${aliases[@]}"}; do
  name=${alias%%=*} rest=${alias#*=}
  file=${rest%%:*} setting=${rest#*:}
  if ! [[ $name =~ ^[A-Za-z][A-Za-z0-9_]*$ && $file =~ ^[A-Za-z0-9_.-]+$ && $setting =~ ^[A-Za-z]+\ *=\ *[A-Za-z0-9.]+$ ]]; then
    echo "with-test-server: --database-alias $alias: want NAME=FILE:Setting = value" >&2
    exit 2
  fi
  printf '%s = %s\n{\n  %s\n}\n' "$name" "$work/databases/$file" "$setting" >> "$root/databases.conf"
done

# A password of 32 hex digits, kept in this shell only.
password=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
printf '%s' "$password" | "$login_tool" "$root/security4.fdb" SYSDBA {guard}>&-
short_password=''
if [ -n "$short_user" ]; then
  [[ $short_user =~ ^[A-Z][A-Z0-9_]*$ ]] || { echo "with-test-server: --short-login wants an upper-case name" >&2; exit 2; }
  short_password=$(od -An -tx1 -N8 /dev/urandom | tr -d ' \n')
  printf '%s' "$short_password" | "$login_tool" "$root/security4.fdb" "$short_user" {guard}>&-
fi

# Whether any TCP socket uses `port`, from the kernel's own tables (no ss
# or netstat needed).
port_in_use() {
  grep -qi ":$(printf '%04X' "$1") " /proc/net/tcp /proc/net/tcp6 2>/dev/null
}
# Whether `pid` holds a listening socket on 127.0.0.1:`port`: a readiness
# test that another program on the same port cannot pass.
listening() {
  local pid=$1 port=$2 inode fd
  inode=$(awk -v p="$(printf '0100007F:%04X' "$port")" '$2 == p && $4 == "0A" { print $10 }' /proc/net/tcp)
  [ -n "$inode" ] || return 1
  for fd in "/proc/$pid/fd/"*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "socket:[$inode]" ] && return 0
  done
  return 1
}

port=''
for attempt in 1 2 3 4 5; do
  # below Linux's ephemeral range, so outgoing connections do not take it meanwhile
  candidate=$((20000 + RANDOM % 12000))
  if port_in_use "$candidate"; then
    continue
  fi
  cat > "$root/firebird.conf" <<EOF
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $candidate
SecurityDatabase = $root/security4.fdb
ServerMode = Super
EOF
  FIREBIRD="$root" FIREBIRD_LOCK="$work/lock" FIREBIRD_TMP="$work/tmp" \
    setpriv --pdeathsig KILL "$runtime/bin/firebird" >"$work/server.out" 2>&1 {guard}>&- &
  server_pid=$!
  for _ in $(seq 100); do
    if listening "$server_pid" "$candidate"; then
      port=$candidate
      break 2
    fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  # not ours within ten seconds (the server waits while the port is taken)
  echo "with-test-server: no server on port $candidate (attempt $attempt)" >&2
  stop_server
done
if [ -z "$port" ]; then
  echo "with-test-server: the Firebird server did not come up" >&2
  cat "$work/server.out" >&2 || true
  show_server_log
  exit 1
fi

unset NUMBENCH_SERVER
export NUMBENCH_TEST_SERVER="127.0.0.1/$port:$work/databases"
export ISC_USER=SYSDBA
export ISC_PASSWORD="$password"
if [ -n "$short_user" ]; then
  export NUMBENCH_SHORT_USER="$short_user" NUMBENCH_SHORT_PASSWORD="$short_password"
fi
# In the background, so that a signal is taken while it runs rather than
# after it (bash runs a trap only once a foreground command ends); its
# standard input is this script's.
setpriv --pdeathsig TERM -- "$@" <&0 {guard}>&- &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=''
if [ "$status" -ne 0 ]; then
  show_server_log
fi
exit "$status"
