#!/usr/bin/env bash
# What a screen reader reads of the window: the built program under Xvfb
# with an accessibility bus of its own, one row in the table, read over
# AT-SPI by scripts/lib/read_aloud.py.
# Usage: scripts/screen-reader.sh [build-dir]   (default: build/)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
exe=$build/app/numbench
[ -x "$exe" ] || "$root/scripts/build.sh"
for tool in xvfb-run dbus-run-session xdotool /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "screen-reader: $tool is missing: run scripts/setup.sh" >&2; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' || { echo "screen-reader: pyatspi is missing: run scripts/setup.sh" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a "$build/app/fb464" "$work/"
cp "$exe" "$work/numbench"
cd "$work"
screen="-screen 0 1280x800x24"

# the first start creates the database beside the program
xvfb-run -a -s "$screen" bash -c '
  ./numbench & pid=$!
  sleep 6
  xdotool key Return 2>/dev/null || true  # the first start message, if any
  sleep 2
  kill $pid; wait $pid || true' >/dev/null 2>&1
cat > row.sql <<'SQL'
INSERT INTO INVITEMS (ITEMTEST1, ITEMTEST2, ITEMDECIMAL8, ITEMNUMERIC8, ITEMDECIMAL4, ITEMNUMERIC4, ITEMSNAME)
  VALUES (1.5, 2.25, 0.1, 1.5, 10.25, 1.5, 'first');
COMMIT;
SQL
FIREBIRD="$work/fb464" "${NUMBENCH_FIREBIRD_ROOT:-/var/cache/numbench/firebird-4.0.5.3140.ds6-17+deb13u1-2}/bin/isql" \
  -q -u SYSDBA "$work/TESTOFNUMBERS.FDB" -i row.sql

# Qt offers the window to the bus only when asked to, or when a screen reader runs
dbus-run-session -- xvfb-run -a -s "$screen" bash -c "
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ./numbench 2>numbench.log & pid=\$!
  sleep 6
  status=0
  /usr/bin/python3 '$root/scripts/lib/read_aloud.py' || status=\$?
  kill \$pid; wait \$pid || true
  exit \$status" 2> >(grep -v -e 'dbus-daemon' -e 'SpiRegistry' >&2)
