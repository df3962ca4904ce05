#!/usr/bin/env bash
# Conformance adapter for Firebird's own isql ($NUMBENCH_ISQL). isql is a
# program of the client library it is started with: LD_LIBRARY_PATH comes
# before its own RUNPATH, so with another library's directory there it runs
# on that library, which is what the run is about.
#
# isql has no bound parameters: a script carries every value as SQL text.
# So `text` writes the literal as a quoted string literal (the engine
# converts it, as it converts a bound string), and `native` writes it as an
# SQL numeric literal, exact (0.1) or approximate (1E+300, a DOUBLE
# PRECISION), which is how a number is typed into isql.
set -uo pipefail

json_str() {
  local s=$1
  s=${s//\\/\\\\}; s=${s//\"/\\\"}
  s=${s//$'\n'/\\n}; s=${s//$'\r'/\\r}; s=${s//$'\t'/\\t}
  printf '"%s"' "$s"
}
die() {
  printf '{"error":%s}\n' "$(json_str "$1")"
  exit 1
}

mode=${1:-} column=${2:-} bind=${3:-} run_id=${4:-}
case $column in DF34|DF16|N25|N16) ;; *) mode='' ;; esac
case $mode/$bind in
  read/) ;;
  write/text|write/native) [ -n "$run_id" ] || mode='' ;;
  *) mode='' ;;
esac
[ -n "$mode" ] || die 'usage: isql.sh read COLUMN | write COLUMN text|native RUN_ID'

isql=${NUMBENCH_ISQL:?NUMBENCH_ISQL names the isql program}
# The runtime's isql finds its messages and configuration through FIREBIRD;
# its root is the directory above bin/.
export FIREBIRD=${FIREBIRD:-$(cd "$(dirname "$isql")/.." && pwd)}
# Login from ISC_USER and ISC_PASSWORD, which isql reads itself; -b stops
# at the first error, -m puts its messages where they are parsed.
run_isql() { "$isql" -q -b -m "$NUMBENCH_DB"; }

version=$("$isql" -z -q </dev/null 2>&1 | sed -n 's/^ISQL Version: //p')
shown=$(printf 'SHOW VERSION;\n' | run_isql 2>&1)
status=$?
# The client library names itself as the "remote interface".
client=$(printf '%s\n' "$shown" | sed -n 's/.*(remote interface), version "\([^/"]*\).*/\1/p')
printf '{"layer":"Firebird isql","version":%s' "$(json_str "$version")"
[ -n "$client" ] && printf ',"client":%s' "$(json_str "$client")"
printf '}\n'
[ "$status" -eq 0 ] || die "$shown"

if [ "$mode" = read ]; then
  # SQLDA_DISPLAY shows the type isql was handed before the rows; LIST mode
  # prints one "NAME value" line a column, a blank line between rows.
  output=$(printf 'SET LIST ON;\nSET SQLDA_DISPLAY ON;\nSELECT ID, %s FROM CONFORMANCE_VALUES WHERE %s IS NOT NULL ORDER BY ID;\n' \
    "$column" "$column" | run_isql 2>&1) || die "$output"
  # "02: sqltype: 32752 INT128 Nullable scale: -15 ..." gives "INT128 scale -15".
  type=$(printf '%s\n' "$output" | sed -n 's/^02: sqltype: [0-9]* \(.*\) scale: \(-*[0-9]*\) .*/\1 scale \2/p' \
    | sed 's/ Nullable//; s/ scale 0$//')
  id=''
  while read -r name value; do
    case $name in
      ID) id=$value ;;
      "$column")
        if [ "$value" = '<null>' ]; then
          printf '{"id":%s,"type":%s,"null":true}\n' "$id" "$(json_str "$type")"
        else
          printf '{"id":%s,"type":%s,"text":%s}\n' "$id" "$(json_str "$type")" "$(json_str "$value")"
        fi ;;
    esac
  done < <(printf '%s\n' "$output" | sed -n '/^ID  /,$p')
  exit 0
fi

quoted_run_id=${run_id//\'/\'\'}
while IFS=$'\t' read -r id literal; do
  # a line without an id is no input line (a trailing blank one, say)
  [[ $id =~ ^[0-9]+$ ]] || continue
  # Only number text reaches the statement: the corpus's literals are
  # numbers the engine checked, and anything else would be SQL of its own.
  if [[ $literal =~ ^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$ ]]; then
    if [ "$bind" = text ]; then sql="'$literal'"; type='string literal'
    elif [ -n "${BASH_REMATCH[2]}" ]; then sql=$literal; type='approximate numeric literal'
    else sql=$literal; type='exact numeric literal'
    fi
  elif [[ ${literal,,} =~ ^[+-]?(s?nan|inf|infinity)$ ]]; then
    if [ "$bind" = native ]; then
      printf '{"id":%s,"error":%s}\n' "$id" "$(json_str "SQL has no numeric literal for $literal")"
      continue
    fi
    sql="'$literal'"; type='string literal'
  else
    printf '{"id":%s,"error":%s}\n' "$id" "$(json_str "not a number literal; isql gets only number text")"
    continue
  fi
  result=$(printf "INSERT INTO CONFORMANCE_WRITES (RUN_ID, ID, %s) VALUES ('%s', %s, %s);\nCOMMIT;\n" \
    "$column" "$quoted_run_id" "$id" "$sql" | run_isql 2>&1)
  if [ $? -eq 0 ]; then
    printf '{"id":%s,"ok":true,"bound":%s,"type":%s}\n' "$id" "$(json_str "$sql")" "$(json_str "$type")"
  else
    printf '{"id":%s,"error":%s}\n' "$id" "$(json_str "$result")"
  fi
done
exit 0
