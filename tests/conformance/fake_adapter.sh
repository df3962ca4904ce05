#!/usr/bin/env bash
# An access layer with known faults, one for each outcome class the runner
# must tell apart; FAKE_END says how its run ends.
case ${FAKE_END:-normally} in
  crash) echo '{"layer": "fake", "version": "1"}'; echo '{"id": 1, "type": "string", "text": "1.5"}'; kill -SEGV $$ ;;
  hang) echo '{"layer": "fake", "version": "1"}'; echo '{"id": 1, "type": "string", "text": "1.5"}'; exec sleep 60 ;;
  fatal) echo '{"error": "Data type unknown"}'; exit 1 ;;
  garbage) echo 'Segmentation fault (core dumped)'; exit 139 ;;
esac
if [ "$1" = find ]; then
  # a lookup for every line: its own row found, nothing, another row, an
  # error; the IDs tell which
  echo '{"layer": "fake", "version": "1.0"}'
  while IFS=$'\t' read -r id literal; do
    case $id in
      3) printf '{"id": %s, "found": false, "rows": 0, "bound": "%s", "type": "double", "as": "double"}\n' "$id" "$literal" ;;
      4) printf '{"id": %s, "found": false, "rows": 2, "bound": "%s", "type": "string", "as": "text"}\n' "$id" "$literal" ;;
      5) printf '{"id": %s, "error": "conversion error from string"}\n' "$id" ;;
      *) printf '{"id": %s, "found": true, "rows": 1, "bound": "%s", "type": "string", "as": "text"}\n' "$id" "$literal" ;;
    esac
  done
  exit 0
fi
cat <<'OUT'
{"layer": "fake", "version": "1.0", "client": "LI-V3.0.11"}
{"id": 1, "type": "string", "text": "1.50"}
{"id": 2, "type": "double", "text": "0.12345678901234568"}
{"id": 3, "type": "double", "text": "900719925474.0994"}
{"id": 4, "type": "string", "text": "0.123456789012346"}
{"id": 5, "type": "string", "text": "4611.686021427387904"}
{"id": 6, "type": "string", "null": true}
{"id": 7, "type": "string", "text": "** unknown **"}
{"id": 8, "type": "bytes", "text": "\u0001\u0002"}
{"id": 9, "type": "string", "text": "2.5"}
{"id": 10, "error": "arithmetic exception, numeric overflow"}
OUT
