#!/usr/bin/env bash
# Builds the bench and starts it: the embedded Firebird engine in fb464/ and
# the database TESTOFNUMBERS.FDB both sit beside the executable.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/build.sh"
exec "$root/build/app/numbench" "$@"
