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

# The JSON string of $1 in $quoted (no subshell: a column prints hundreds).
json_str() {
  local s=$1
  s=${s//\\/\\\\}; s=${s//\"/\\\"}
  s=${s//$'\n'/\\n}; s=${s//$'\r'/\\r}; s=${s//$'\t'/\\t}
  quoted="\"$s\""
}
die() {
  json_str "$1"
  printf '{"error":%s}\n' "$quoted"
  exit 1
}

mode=${1:-} column=${2:-} bind=${3:-} run_id=${4:-}
# The column name is pasted into the statements: only a plain identifier.
# The letters are spelled out, since a range such as A-Z follows the locale.
upper=ABCDEFGHIJKLMNOPQRSTUVWXYZ
[[ $column =~ ^[$upper][${upper}0123456789_]{0,62}$ ]] || mode=''
case $mode/$bind/$# in
  read//2) ;;
  write/text/4|write/native/4) [ -n "$run_id" ] || mode='' ;;
  find/text/3|find/native/3) ;;
  *) mode='' ;;
esac
[ -n "$mode" ] || die 'usage: isql.sh read COLUMN | write COLUMN text|native RUN_ID | find COLUMN text|native (COLUMN: an identifier of A-Z, 0-9 and _, starting with a letter)'

isql=${NUMBENCH_ISQL:?NUMBENCH_ISQL names the isql program}
# The runtime's isql finds its messages and configuration through FIREBIRD;
# its root is the directory above bin/.
export FIREBIRD=${FIREBIRD:-$(cd "$(dirname "$isql")/.." && pwd)}
# Login from ISC_USER and ISC_PASSWORD, which isql reads itself; -b stops
# at the first error, -m puts its messages where they are parsed, in order
# with the rest. A script of many statements runs without -b, so that one
# failed statement does not take the ones after it along.
run_isql() { "$isql" -q -b -m "$NUMBENCH_DB"; }
run_isql_through() { "$isql" -q -m "$NUMBENCH_DB"; }

version=$("$isql" -z -q </dev/null 2>&1 | sed -n 's/^ISQL Version: //p')
shown=$(printf 'SHOW VERSION;\n' | run_isql 2>&1)
status=$?
# The client library names itself as the "remote interface".
client=$(printf '%s\n' "$shown" | sed -n 's/.*(remote interface), version "\([^/"]*\).*/\1/p')
json_str "$version"
printf '{"layer":"Firebird isql","version":%s' "$quoted"
json_str "$client"
[ -n "$client" ] && printf ',"client":%s' "$quoted"
printf '}\n'
[ "$status" -eq 0 ] || die "$shown"

if [ "$mode" = read ]; then
  select="SELECT ID, $column FROM CONFORMANCE_VALUES WHERE $column IS NOT NULL"
  # SQLDA_DISPLAY shows the type isql was handed before the rows; LIST mode
  # prints one "NAME value" line a column, a blank line between rows.
  output=$(printf 'SET LIST ON;\nSET SQLDA_DISPLAY ON;\n%s ORDER BY ID;\n' "$select" | run_isql 2>&1)
  status=$?
  # "02: sqltype: 32752 INT128 Nullable scale: -15 ..." gives "INT128 scale -15".
  type=$(printf '%s\n' "$output" | sed -n 's/^02: sqltype: [0-9]* \(.*\) scale: \(-*[0-9]*\) .*/\1 scale \2/p' \
    | sed 's/ Nullable//; s/ scale 0$//')
  # no SQLDA: the statement itself failed, not a row
  [ -n "$type" ] || die "$output"
  json_str "$type"
  type_json=$quoted
  print_value() {
    if [ "$2" = '<null>' ]; then
      printf '{"id":%s,"type":%s,"null":true}\n' "$1" "$type_json"
    else
      json_str "$2"
      printf '{"id":%s,"type":%s,"as":"text","text":%s}\n' "$1" "$type_json" "$quoted"
    fi
  }
  id='' last=''
  while read -r name value; do
    case $name in
      ID) id=$value ;;
      "$column") print_value "$id" "$value"; last=$id ;;
    esac
  done < <(printf '%s\n' "$output" | sed -n '/^ID  /,$p')
  [ "$status" -eq 0 ] && exit 0

  # The cursor died on the row after the last one shown. The rows from
  # there on are read each in a statement of its own, all in one script:
  # a row that fails takes only its own statement along. The IDs are the
  # engine's own integers, checked to be digits before they reach a statement.
  [[ -z $last || $last =~ ^-?[0-9]+$ ]] || die "isql showed an ID that is no integer: $last"
  rest=$(printf 'SET LIST ON;\nSELECT ID FROM CONFORMANCE_VALUES WHERE %s IS NOT NULL %s ORDER BY ID;\n' \
    "$column" "${last:+AND ID > $last}" | run_isql 2>&1) || die "$rest"
  script='SET LIST ON;
SET ECHO ON;
'
  while read -r name value; do
    [ "$name" = ID ] && [[ $value =~ ^-?[0-9]+$ ]] && script+="$select AND ID = $value;"$'\n'
  done <<<"$rest"
  current='' shown='' message=''
  answer_current() {
    if [ -n "$current" ] && [ -z "$shown" ]; then
      json_str "${message:-isql showed neither the row nor an error}"
      printf '{"id":%s,"error":%s}\n' "$current" "$quoted"
    fi
  }
  while IFS= read -r line; do
    if [[ $line =~ ^"$select AND ID = "(-?[0-9]+)\;$ ]]; then
      answer_current
      current=${BASH_REMATCH[1]} shown='' message=''
    elif [ -n "$current" ]; then
      read -r name value <<<"$line"
      if [ "$name" = "$column" ] && [ -z "$message" ]; then
        print_value "$current" "$value"; shown=1
      elif [ -n "$name" ] && [ "$name" != ID ]; then
        message+=${message:+$'\n'}$line
      fi
    fi
  done < <(printf '%s' "$script" | run_isql_through 2>&1)
  answer_current
  exit 0
fi

# The SQL text of a literal, in $sql, $type and $as; or the reason it is
# refused, in $refusal. Only number text reaches a statement: the corpus's
# literals are numbers the engine checked, and anything else would be SQL
# of its own.
literal_sql() {
  local literal=$1
  refusal=''
  if [[ $literal =~ ^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$ ]]; then
    if [ "$bind" = text ]; then sql="'$literal'"; type='string literal' as=text
    elif [ -n "${BASH_REMATCH[2]}" ]; then sql=$literal; type='approximate numeric literal' as=double
    else sql=$literal; type='exact numeric literal' as=decimal
    fi
  elif [[ ${literal,,} =~ ^[+-]?(s?nan|inf|infinity)$ ]]; then
    if [ "$bind" = native ]; then
      refusal="SQL has no numeric literal for $literal"
    else
      sql="'$literal'"; type='string literal' as=text
    fi
  else
    refusal='not a number literal; isql gets only number text'
  fi
}

if [ "$mode" = find ]; then
  # Every lookup in one script, one isql, in a read-only transaction: each
  # SELECT echoed before it runs, then its rows (an "ID" line each) or its
  # error. The echoed statements come in the order of the input lines.
  lookup="SELECT ID FROM CONFORMANCE_VALUES WHERE $column ="
  script='SET TRANSACTION READ ONLY;
SET LIST ON;
SET ECHO ON;
'
  order=() asked=()
  declare -A refused=() bound=() bound_type=() bound_as=() rows=() found=() failed=() answered=()
  while IFS=$'\t' read -r id literal; do
    [[ $id =~ ^[0-9]+$ ]] || continue
    order+=("$id")
    literal_sql "$literal"
    if [ -n "$refusal" ]; then
      refused[$id]=$refusal
      continue
    fi
    asked+=("$id")
    bound[$id]=$sql bound_type[$id]=$type bound_as[$id]=$as
    script+="$lookup $sql;"$'\n'
  done
  if [ ${#asked[@]} -gt 0 ]; then
    n=-1 current=''
    while IFS= read -r line; do
      if [[ $line == "$lookup "* ]]; then
        n=$((n + 1)) current=${asked[$n]:-}
        [ -n "$current" ] && answered[$current]=1 rows[$current]=0
      elif [ -n "$current" ] && [ -n "$line" ]; then
        read -r name value <<<"$line"
        if [ "$name" = ID ] && [[ $value =~ ^-?[0-9]+$ ]]; then
          rows[$current]=$((rows[$current] + 1))
          [ "$value" = "$current" ] && found[$current]=1
        else
          failed[$current]+=${failed[$current]:+$'\n'}$line
        fi
      fi
    done < <(printf '%s' "$script" | run_isql_through 2>&1)
  fi
  for id in "${order[@]}"; do
    if [ -n "${refused[$id]+set}" ]; then
      json_str "${refused[$id]}"
      printf '{"id":%s,"error":%s}\n' "$id" "$quoted"
    elif [ -n "${answered[$id]+set}" ] && [ -z "${failed[$id]+set}" ]; then
      json_str "${bound_type[$id]}"
      type_json=$quoted
      json_str "${bound[$id]}"
      printf '{"id":%s,"found":%s,"rows":%s,"bound":%s,"type":%s,"as":"%s"}\n' "$id" \
        "$([ -n "${found[$id]+set}" ] && echo true || echo false)" "${rows[$id]}" "$quoted" "$type_json" \
        "${bound_as[$id]}"
    else
      json_str "${failed[$id]:-isql gave no answer for this statement}"
      printf '{"id":%s,"error":%s}\n' "$id" "$quoted"
    fi
  done
  exit 0
fi

# Every row in one script, one isql: each INSERT echoed before it runs and
# answered by its count or its error, then committed on its own. Lines
# that are no number text never get there.
quoted_run_id=${run_id//\'/\'\'}
insert="INSERT INTO CONFORMANCE_WRITES (ID, RUN_ID, $column) VALUES"
script='SET COUNT ON;
SET ECHO ON;
'
order=()
declare -A refused=() bound=() bound_type=() bound_as=() ok=() failed=()
while IFS=$'\t' read -r id literal; do
  # a line without an id is no input line (a trailing blank one, say)
  [[ $id =~ ^[0-9]+$ ]] || continue
  order+=("$id")
  literal_sql "$literal"
  if [ -n "$refusal" ]; then
    refused[$id]=$refusal
    continue
  fi
  bound[$id]=$sql bound_type[$id]=$type bound_as[$id]=$as
  script+="$insert ($id, '$quoted_run_id', $sql);"$'\n'"COMMIT;"$'\n'
done

if [ ${#bound[@]} -gt 0 ]; then
  current=''
  while IFS= read -r line; do
    if [[ $line == "$insert ("* ]]; then
      current=${line#"$insert ("}; current=${current%%,*}
    elif [ "$line" = 'COMMIT;' ]; then
      current=''
    elif [ -n "$current" ]; then
      if [[ $line =~ ^Records\ affected:\ 1$ ]]; then ok[$current]=1
      elif [ -n "$line" ] && ! [[ $line =~ ^Records\ affected: ]]; then
        failed[$current]+=${failed[$current]:+$'\n'}$line
      fi
    fi
  done < <(printf '%s' "$script" | run_isql_through 2>&1)
fi

for id in "${order[@]}"; do
  if [ -n "${refused[$id]+set}" ]; then
    json_str "${refused[$id]}"
    printf '{"id":%s,"error":%s}\n' "$id" "$quoted"
  elif [ -n "${ok[$id]+set}" ] && [ -z "${failed[$id]+set}" ]; then
    json_str "${bound_type[$id]}"
    type_json=$quoted
    json_str "${bound[$id]}"
    printf '{"id":%s,"ok":true,"bound":%s,"type":%s,"as":"%s"}\n' "$id" "$quoted" "$type_json" "${bound_as[$id]}"
  else
    json_str "${failed[$id]:-isql gave no answer for this statement}"
    printf '{"id":%s,"error":%s}\n' "$id" "$quoted"
  fi
done
exit 0
