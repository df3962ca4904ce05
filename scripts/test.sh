#!/usr/bin/env bash
# Builds everything and runs the whole test suite, then a short bounded run
# of the fuzz targets.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)" --timeout 300
if [ -x "$root/scripts/fuzz.sh" ]; then
  "$root/scripts/fuzz.sh" 20
fi
