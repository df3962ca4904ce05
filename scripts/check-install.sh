#!/usr/bin/env bash
# Installs a build into a temporary DESTDIR and checks that it is laid out
# as a desktop program, then starts the installed program once through its
# launcher, as the menu entry would:
#
#   scripts/check-install.sh BUILD_DIR LIBDIR BINDIR DATADIR WITH_REPORT
#
# LIBDIR, BINDIR, DATADIR: the build's CMAKE_INSTALL_* values; WITH_REPORT:
# 1 when numbench-report is built (and so must be installed), else 0.
# Prints every failed check; exit status 1 when there was one.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/stop-process.sh"

if [ $# -ne 5 ]; then
  echo "usage: $0 BUILD_DIR LIBDIR BINDIR DATADIR WITH_REPORT" >&2
  exit 2
fi
build=$1 libdir=$2 bindir=$3 datadir=$4 with_report=$5
prefix=/opt/numbench-check

work=$(mktemp -d "${TMPDIR:-/tmp}/numbench-install.XXXXXX")
program_pid=''
stop_program() {
  stop_process "$program_pid" 2
  program_pid=''
}
cleanup() {
  stop_program
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "check-install: $*" >&2
  failures=$((failures + 1))
}

# The runtime beside the built program as a user's build tree may hold it:
# a log the engine wrote while the program ran there and a file whose mode
# came from a careless cache. Neither may reach the installation.
staged_runtime="$build/app/fb464"
planted_log=''
msg_mode=''
if [ -d "$staged_runtime" ]; then
  if [ ! -e "$staged_runtime/firebird.log" ]; then
    echo "a log written while running from the build tree" >"$staged_runtime/firebird.log"
    planted_log="$staged_runtime/firebird.log"
  fi
  msg_mode=$(stat -c %a "$staged_runtime/firebird.msg")
  chmod 0666 "$staged_runtime/firebird.msg"
fi
restore_build() {
  [ -z "$planted_log" ] || rm -f "$planted_log"
  [ -z "$msg_mode" ] || chmod "$msg_mode" "$staged_runtime/firebird.msg"
  planted_log='' msg_mode=''
}
trap 'restore_build; cleanup' EXIT

DESTDIR="$work/dest" cmake --install "$build" --prefix "$prefix" >"$work/install.log"
restore_build
staged="$work/dest$prefix"
program="$staged/$libdir/numbench"
launcher="$staged/$bindir/numbench"

# --- one directory holds the program and its runtime
[ -x "$program/numbench" ] || fail "no program at $libdir/numbench/numbench"
for file in fb464/lib/libfbclient.so fb464/plugins/libEngine13.so fb464/intl/libfbintl.so \
            fb464/firebird.msg fb464/firebird.conf fb464/plugins.conf; do
  # -e follows links: the client's chain of names must arrive at a file
  [ -e "$program/$file" ] || fail "missing $file beside the program"
done
[ -n "$(ls -A "$program/fb464/tzdata" 2>/dev/null)" ] || fail "fb464/tzdata is empty or missing"
[ ! -e "$program/fb464/.staged" ] || fail "the build's stamp file was installed"
if ! command -v readelf >/dev/null; then
  fail "readelf is missing: install the Debian package binutils (scripts/setup.sh does)"
elif readelf -d "$program/numbench" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
  fail "the installed program still searches the build tree for libraries"
fi

if [ "$with_report" = 1 ]; then
  [ -x "$program/numbench-report" ] || fail "numbench-report is not beside the program"
  [ -x "$staged/$bindir/numbench-report" ] || fail "no numbench-report launcher in $bindir"
else
  [ ! -e "$program/numbench-report" ] || fail "numbench-report installed although not built"
fi

# --- ordinary modes: programs 0755, everything else 0644, directories
# 0755; no logs of any run
while IFS= read -r -d '' path; do
  mode=$(stat -c %a "$path")
  name=${path#"$staged"/}
  if [ -d "$path" ]; then
    expected=755
  elif [ "$path" = "$program/numbench" ] || [ "$path" = "$program/numbench-report" ] \
       || [ "$path" = "$launcher" ] || [ "$path" = "$staged/$bindir/numbench-report" ]; then
    expected=755
  else
    expected=644
  fi
  [ "$mode" = "$expected" ] || fail "$name has mode $mode, expected $expected"
done < <(find "$staged" -mindepth 1 ! -type l -print0)
if find "$staged" -name '*.log' | grep -q .; then
  fail "logs were installed: $(find "$staged" -name '*.log' | sed "s|^$staged/||" | tr '\n' ' ')"
fi

# --- the launcher on the PATH
[ -x "$launcher" ] || fail "no launcher at $bindir/numbench"

# --- the menu entry, pointing at the launcher's final (not staged) path
entry="$staged/$datadir/applications/numbench.desktop"
if [ -f "$entry" ]; then
  for line in '[Desktop Entry]' 'Type=Application' "Exec=\"$prefix/$bindir/numbench\"" 'Icon=numbench' \
              'Terminal=false'; do
    grep -qxF "$line" "$entry" || fail "numbench.desktop lacks the line: $line"
  done
  grep -q '^Name=.' "$entry" || fail "numbench.desktop has no Name"
  grep -q '^Categories=.*;$' "$entry" || fail "numbench.desktop has no Categories list"
  # the desktop's own reader is stricter than the lines above
  if ! command -v desktop-file-validate >/dev/null; then
    fail "desktop-file-validate is missing: install the Debian package desktop-file-utils (scripts/setup.sh does)"
  else
    desktop-file-validate "$entry" || fail "desktop-file-validate refuses numbench.desktop"
  fi
else
  fail "no $datadir/applications/numbench.desktop"
fi

# --- the icon in the hicolor theme, each file as large as its directory says
png_size() {  # width x height from the PNG header, or nothing when it is no PNG
  local file=$1
  [ "$(od -An -tx1 -N8 "$file" | tr -d ' \n')" = 89504e470d0a1a0a ] || return 0
  local hex
  hex=$(od -An -tx1 -j16 -N8 "$file" | tr -d ' \n')
  echo "$((16#${hex:0:8}))x$((16#${hex:8:8}))"
}
for size in 32 48 64 128 256; do
  icon="$staged/$datadir/icons/hicolor/${size}x${size}/apps/numbench.png"
  if [ -f "$icon" ]; then
    [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "$icon is not a ${size}x${size} PNG"
  else
    fail "no ${size}x${size} icon in the hicolor theme"
  fi
done

# --- started through the launcher, the program runs from the user's own copy
# and creates its database there, leaving the installed directory alone
if [ "$failures" -eq 0 ]; then
  home="$work/home"
  data="$home/.local/share/numbench"
  mkdir -p "$home"
  start_program() {
    env -u NUMBENCH_SERVER -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
      "$launcher" >"$work/program.log" 2>&1 &
    program_pid=$!
  }

  start_program
  for _ in $(seq 120); do
    [ -s "$data/TESTOFNUMBERS.FDB" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.5
  done
  if [ -s "$data/TESTOFNUMBERS.FDB" ]; then
    [ "$(readlink "$data/fb464")" = "$program/fb464" ] || fail "the user's fb464 is no link to the installed runtime"
    cmp -s "$program/numbench" "$data/numbench" || fail "the user's copy differs from the installed program"
  else
    fail "the installed program created no database in $data"
    cat "$work/program.log" >&2
  fi
  stop_program
  [ ! -e "$program/TESTOFNUMBERS.FDB" ] || fail "the program wrote into the installed directory"

  # a copy that no longer matches the installed program is replaced
  echo "not a program" >"$data/numbench"
  start_program
  sleep 3
  kill -0 "$program_pid" 2>/dev/null || { fail "the second start failed"; cat "$work/program.log" >&2; }
  cmp -s "$program/numbench" "$data/numbench" || fail "a stale copy in $data was not refreshed"
  stop_program
fi

if [ "$with_report" = 1 ] && [ -x "$staged/$bindir/numbench-report" ]; then
  "$staged/$bindir/numbench-report" --help >"$work/report.txt" 2>&1 \
    || fail "numbench-report --help through its launcher failed: $(cat "$work/report.txt")"
fi

if [ "$failures" -ne 0 ]; then
  echo "check-install: $failures check(s) failed" >&2
  exit 1
fi
echo "check-install: the installed layout is complete"
