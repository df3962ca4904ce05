#!/bin/sh
# Builds the fuzz targets in build-fuzz and runs each for a bounded
# time. Usage: scripts/fuzz.sh [seconds per target, default 60]
# New inputs go to fuzz-corpus-out/<target>; fuzz/corpus/* is only read.
# A crash leaves its input as fuzz-corpus-out/<target>-crash-* and fails the script.
set -eu

seconds=${1:-60}
case $seconds in
  ''|*[!0-9]*) echo "usage: $0 [seconds]" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
out="$root/fuzz-corpus-out"

cmake -S "$root" -B "$build" -DNUMBENCH_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target numeric_fuzz_format numeric_fuzz_parse db_fuzz_split

fail=0
for job in "numeric_fuzz_format:$root/fuzz/corpus/masks" "numeric_fuzz_parse:$root/fuzz/corpus/texts" \
           "db_fuzz_split:$root/fuzz/corpus/scripts"; do
  target=${job%%:*} seeds=${job#*:}
  mkdir -p "$out/$target"
  echo "== $target: ${seconds}s"
  set +e
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$out/$target-" \
      "$out/$target" "$seeds" >"$out/$target.log" 2>&1
  status=$?
  set -e
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|SUMMARY|==[0-9]+==ERROR)' "$out/$target.log" || true
  if [ "$status" -ne 0 ]; then
    echo "$target failed (exit $status); see $out/$target.log" >&2
    fail=1
  fi
done
exit $fail
