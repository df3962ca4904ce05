#!/usr/bin/env bash
# The driver conformance matrix's timing in one command: the whole run of
# numbench-conformance (its own server, every installed layer) with the
# machine's cores and load beside it, and the time of each layer.
#
#   bench/conformance_timing.sh [BUILD_DIR] [numbench-conformance options]
#
# BUILD_DIR defaults to build; the options default to --values 300. The
# results go to a temporary folder that is removed afterwards.
set -euo pipefail
build=build
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  build=$1
  shift
fi
tool="$build/tools/conformance/numbench-conformance"
if [ ! -x "$tool" ]; then
  echo "conformance_timing: no $tool; build the target numbench-conformance first" >&2
  exit 1
fi
[ $# -gt 0 ] || set -- --values 300
out=$(mktemp -d "${TMPDIR:-/tmp}/numbench-conformance-timing.XXXXXX")
trap 'rm -rf "$out"' EXIT

echo "cores: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "command: numbench-conformance $* --out <temporary>"
begin=$(date +%s.%N)
status=0
"$tool" "$@" --out "$out/results" >/dev/null 2>"$out/log" || status=$?
end=$(date +%s.%N)
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$status" -ne 0 ]; then
  tail -n 20 "$out/log" >&2
  echo "conformance_timing: numbench-conformance ended with status $status" >&2
  exit "$status"
fi
echo "per layer (its runs added up; they run side by side):"
sed -n 's/^time: /  /p' "$out/log"
awk -v b="$begin" -v e="$end" 'BEGIN { s = e - b; printf "whole matrix: %d min %d s wall\n", s / 60, s % 60 }'
