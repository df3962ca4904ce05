#!/usr/bin/env bash
# Screenshots of the window under Xvfb, as a user sees it: after a first
# start (the database created beside the executable) and with a few rows.
# Usage: scripts/screenshot.sh [output-dir]   (default: docs/)
# NUMBENCH_DPI=144 takes them at 144 pixels per inch (names end in -144);
# NUMBENCH_XVFB_DISPLAY picks the X display number instead of a free one.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/docs}
exe=$root/build/app/numbench
mkdir -p "$out"
[ -x "$exe" ] || "$root/scripts/build.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a "$(dirname "$exe")/fb464" "$work/"
cp "$exe" "$work/numbench"
cd "$work"

dpi=${NUMBENCH_DPI:-96}
suffix=$([ "$dpi" = 96 ] || echo "-$dpi")
screen=$([ "$dpi" -le 96 ] && echo 1280x720 || echo 1920x1080)
display=${NUMBENCH_XVFB_DISPLAY:+-n $NUMBENCH_XVFB_DISPLAY}
display=${display:--a}
at() { echo $(( $1 * dpi / 96 )); }  # a point of the 96 dpi picture at this resolution

shoot() {  # $1 = file name, $2 = what to do before the picture
  xvfb-run $display -s "-screen 0 ${screen}x24 -dpi $dpi" bash -c "
    QT_FONT_DPI=$dpi ./numbench & pid=\$!  # as a desktop's Xft.dpi setting would
    sleep 5
    xdotool key Return 2>/dev/null || true  # the first start's message box, if any
    sleep 2
    $2
    import -window root '$out/${1%.png}$suffix.png'
    kill \$pid"
}

shoot first-start.png ""
# a few rows, written by plain SQL with the engine beside the program
"$root/build/tests/db/db_tests" --gtest_list_tests >/dev/null  # the runtime is built
cat > rows.sql <<'SQL'
INSERT INTO INVITEMS (ITEMTEST1, ITEMTEST2, ITEMTEST3, ITEMTEST4, ITEMDECIMAL8, ITEMNUMERIC8, ITEMDECIMAL4, ITEMNUMERIC4, ITEMSNAME, ITEMSCREATED)
  VALUES (1234.5678, 0.1, 0.1234567890123456789012345678901234, 2.5, 1234567890.123456789012, 9999999999.999999999999999, 12.3456, -0.5, 'first', '2026-12-16');
INSERT INTO INVITEMS (ITEMTEST1, ITEMTEST2, ITEMTEST3, ITEMTEST4, ITEMDECIMAL8, ITEMNUMERIC8, ITEMDECIMAL4, ITEMNUMERIC4, ITEMSNAME, ITEMSCREATED)
  VALUES (-42, 1E20, 1.5E-7, 3.14159, -0.000000000001, 0.000000000000001, 99999999.9999, 1, 'second', '2026-12-17');
INSERT INTO INVITEMS (ITEMSNAME) VALUES ('empty');
COMMIT;
SQL
FIREBIRD="$work/fb464" "${NUMBENCH_FIREBIRD_ROOT:-/var/cache/numbench/firebird-4.0.5.3140.ds6-17+deb13u1-2}/bin/isql" \
  -q -u SYSDBA "$work/TESTOFNUMBERS.FDB" -i rows.sql
shoot with-rows.png ""
# the ITEMNUMERIC8 column before and after its display format becomes
# fifteen decimals, typed into its box as a user would (96 dpi layout)
shoot format-after.png "xdotool mousemove $(at 707) $(at 131) click 1 key ctrl+a type --delay 20 '0.000000000000000'; sleep 2"
echo "screenshots in $out"
