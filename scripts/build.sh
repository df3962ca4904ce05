#!/usr/bin/env bash
# Set-up (idempotent), the access layers the adapters run on, and a Release
# build of everything in build/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
"$root/scripts/setup-drivers.sh" "$root/build"
cmake --build "$root/build" -j"$(nproc)"
