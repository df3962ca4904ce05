#!/usr/bin/env bash
# Builds everything, gives each fuzz target a short bounded run, then runs
# the whole test suite (its summary is the last thing printed).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/build.sh"
"$root/scripts/fuzz.sh" 20
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)" --timeout 300
